// Scenario templates on small fixtures, run against the decay model in a
// temporary folder: both directions, substitution, flags, step-data modes,
// commands with outside values, and the messages of malformed templates.
#include "model_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using rt_test::Model;

// The model is loaded on the first call and then shared by the tests of this program, so values,
// lazy file names and other state carry over unless a test resets them. TESK_BUILD_DIR must be set
// by then, because a std::string cannot be built from a null pointer.
Model &decay()
{
    static Model model(std::string(std::getenv("TESK_BUILD_DIR")) + "/testmodels/decay.mdl");
    return model;
}

#define CALL(name) RT_CALL(decay(), name)

// Ordinals of main.k and main.y_i in the model's variable table. They have to follow that table,
// since templates use the names while set_value() and value() use the numbers.
enum { V_k = 0, V_y_i = 1 };

// A file that cannot be opened reads as an empty string, the same as an empty file, so a
// comparison with expected text fails instead of throwing. Binary mode keeps line ends as they
// were written.
std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Each test gets a fresh temporary folder as its working directory, so relative names in
// templates, commands and checks all land there. The model itself is not fresh; SetUp() only
// initialises it again.
class Scenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() replaces the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/tesk_scenario_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        CALL(MS_init)();
    }
    void TearDown() override
    {
        // The folder is left before it is removed. Otherwise the process would stay in a deleted
        // directory and getcwd() in the next SetUp() would fail.
        ASSERT_EQ(chdir(old_cwd_), 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Writes the template and runs it; *err gets what it wrote on the
    // run-time error stream.
    int run(const std::string &text, bool save, std::string *err = nullptr,
            std::vector<std::string> args = {})
    {
        {
            // The inner block closes the stream, and so flushes the template to disk, before the
            // model opens it.
            std::ofstream f("t.sce", std::ios::binary);
            f << text;
        }
        // The pointers refer to the strings in args, which is a by-value parameter and so outlives
        // the call. Element 0 is what a template calls $1: {"base"} turns "$1.scn" into
        // "base.scn".
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        // googletest allows one stderr capture at a time, so it is ended right after the call,
        // also when the caller does not ask for the text.
        testing::internal::CaptureStderr();
        int ok = save ? CALL(MS_save_scenario)("t.sce", static_cast<int>(argv.size()), argv.data())
                      : CALL(MS_load_scenario)("t.sce", static_cast<int>(argv.size()), argv.data());
        std::string out = testing::internal::GetCapturedStderr();
        if (err)
            *err = out;
        return ok;
    }
    void set_value(int var, float v)
    {
        // Replaces the whole series by a single point at time 0, which is why text files written
        // from it contain "step 0".
        double t = 0.0;
        CALL(MS_set_var_data)(var, 1, &t, &v);
    }
    float value(int var)
    {
        // Gives the first value of the first stored point. A result of -1 stands for "no data", so
        // the tests store positive values only. Asking for the data also triggers the reading of a
        // registered lazy file.
        int n = 0;
        double *t = nullptr;
        void *v = nullptr;
        if (!CALL(MS_get_var_data)(var, &n, &t, &v))
            return -1.0f;
        return static_cast<float *>(v)[0];
    }
    std::string dir_;
    char old_cwd_[4096];
};

TEST_F(Scenario, SaveAndLoadRoundTripWithArgumentsAndComments)
{
    const char *tpl = "! scenario files of the decay model\n"
                      "FILE(\"$1.scn\", \"rw\") = main.y_i, main.k;\n";
    // Both values are exact in binary and need few digits, so the comparisons after loading can
    // ask for equality even though the file is text.
    set_value(V_y_i, 3.5f);
    set_value(V_k, 0.25f);
    std::string err;
    ASSERT_EQ(run(tpl, true, &err, {"base"}), 1) << err;
    ASSERT_TRUE(exists("base.scn"));
    std::string file = read_file("base.scn");
    EXPECT_LT(file.find("main.y_i"), file.find("main.k")) << "variables in the listed order";

    // Different values are put in between, so that the later checks can pass only if the load
    // really brought the saved ones back.
    set_value(V_y_i, 1.0f);
    set_value(V_k, 1.0f);
    ASSERT_EQ(run(tpl, false, &err, {"base"}), 1) << err;
    EXPECT_EQ(value(V_y_i), 3.5f);
    EXPECT_EQ(value(V_k), 0.25f);
}

TEST_F(Scenario, DirectoryEnvironmentAndUnknownVariables)
{
    ASSERT_EQ(mkdir("runs", 0700), 0);
    setenv("TESK_TEST_RUN", "first", 1);
    set_value(V_k, 2.0f);
    std::string err;
    // An unknown name is only a warning: the call still returns 1 and the file is written with the
    // remaining variable. The line number is that of the FILE statement, the second line of the
    // template.
    ASSERT_EQ(run("DIRECTORY(\"runs\");\nFILE(\"$(TESK_TEST_RUN).scn\") = main.nothere, main.k;\n", true,
                  &err),
              1);
    EXPECT_NE(err.find("Warning for scenario template line 2: "), std::string::npos) << err;
    EXPECT_NE(err.find("Unknown variable: main.nothere"), std::string::npos) << err;
    EXPECT_TRUE(exists("runs/first.scn"));

    set_value(V_k, 9.0f);
    // Keywords are accepted in lower case too, and several statements may share a line.
    ASSERT_EQ(run("directory(\"runs\"); file(\"$(TESK_TEST_RUN).scn\") = main.k;", false, &err), 1)
        << err;
    EXPECT_EQ(value(V_k), 2.0f);

    // Reading: an unknown name's series is read and dropped, and the next
    // variable gets the series after it.
    set_value(V_y_i, 7.0f);
    // The file now holds 7 for main.y_i followed by 2 for main.k. Loading it with an unknown first
    // name must give main.k the 2; a reader that did not consume the unmatched series would give
    // it the 7.
    ASSERT_EQ(run("FILE(\"two.scn\") = main.y_i, main.k;", true), 1);
    set_value(V_k, 9.0f);
    ASSERT_EQ(run("FILE(\"two.scn\") = main.nothere, main.k;", false, &err), 1) << err;
    EXPECT_EQ(value(V_k), 2.0f);

    // An absolute name, here from the argument, is not put in the directory.
    ASSERT_EQ(run("DIRECTORY(\"runs\");\nFILE(\"$1\") = main.k;\n", true, &err,
                  {dir_ + "/abs.scn"}),
              1)
        << err;
    EXPECT_TRUE(exists(dir_ + "/abs.scn"));

    // A save that fails in its variable list keeps the file it would replace.
    std::string before = read_file("two.scn");
    // The comma is missing after main.k, so the statement fails once its list has begun. The old
    // file must then still be there byte for byte.
    EXPECT_EQ(run("FILE(\"two.scn\") = main.k main.y_i;", true), 0);
    EXPECT_EQ(read_file("two.scn"), before);

    unsetenv("TESK_TEST_RUN");
    // An undefined environment variable is an error, unlike a missing argument, which inserts
    // nothing. Had it been replaced by nothing, the name would have become ".scn", hence the check
    // for that file below.
    EXPECT_EQ(run("FILE(\"$(TESK_TEST_RUN).scn\") = main.k;", true, &err), 0);
    EXPECT_NE(err.find("Environment variable undefined: TESK_TEST_RUN"), std::string::npos);
    EXPECT_FALSE(exists(".scn")) << "the statement stops before the file is opened";
}

TEST_F(Scenario, StepDataModesOfTheFlags)
{
    struct Case {
        const char *flags;
        const char *first_line;
        // Null for binary data, where no text layout can be looked for. With "t" the value stands
        // on the line of its time, "step 0 2"; with "a", or with neither letter, it goes on the
        // next line.
        const char *step_layout; // how a step's values follow its time
    } cases[] = {
        {"wbt", "TESKSTEP binary 1\n", nullptr},
        {"wt", "TESKSTEP text 1\n", "step 0 2\n"},
        {"wba", "TESKSTEP text 1\n", "step 0\n2\n"},
        {"w", "TESKSTEP text 1\n", "step 0\n2\n"},
    };
    set_value(V_k, 2.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        std::string tpl = std::string("FILE(\"m.scn\", \"") + c.flags + "\") = main.k;";
        ASSERT_EQ(run(tpl, true), 1);
        std::string file = read_file("m.scn");
        // Only the first line is compared, by its length, because the rest of the file differs
        // from mode to mode.
        EXPECT_EQ(file.compare(0, std::strlen(c.first_line), c.first_line), 0) << file;
        if (c.step_layout) {
            EXPECT_NE(file.find(c.step_layout), std::string::npos) << file;
        }
    }
}

TEST_F(Scenario, MalformedTemplatesReportTheirFirstError)
{
    // Each template breaks one rule. The three missing files show how names are built:
    // "./none.scn" by default, "none.scn" after an empty DIRECTORY, and an absolute name
    // unchanged. /dev/full can be opened but refuses the data with "no space left", which reaches
    // the write error rather than the open error.
    struct Case {
        const char *text;
        bool save;
        const char *message;
    } cases[] = {
        {"FILE(\"a.scn\") = main.k;\nHEADER(\"echo x\");\n", true,
         "HEADER command should precede all FILE commands"},
        {"FILE(\"a.scn\", \"rl\") = main.k, main.y_i;\n", false, "For lazy evaluation only 1 variable allowed"},
        {"FILE(\"a.scn\", \"l\") = main.k;\n", false, "No r or w specified in flags"},
        {"FILE(\"a.scn\", \"x\") = main.k;\n", false, "Unknown flag in: x"},
        {"FILE(\"a.scn\", rw) = main.k;\n", false, "Expected quoted string with flags"},
        {"FIEL(\"a.scn\") = main.k;\n", false, "Expected HEADER, FILE, DIRECTORY or RUN keyword"},
        {"FILE(\"a.scn\") main.k;\n", false, "Expected '='"},
        {"FILE(\"a.scn) = main.k;\n", false, "Missing double quote"},
        {"FILE(\"none.scn\") = main.k;\n", false, "Failed to open file: ./none.scn"},
        {"DIRECTORY(\".\");\nFILE(\"/nonexistent/none.scn\") = main.k;\n", false,
         "Failed to open file: /nonexistent/none.scn\n"},
        {"DIRECTORY(\"\");\nFILE(\"none.scn\") = main.k;\n", false, "Failed to open file: none.scn\n"},
        {"RUN(\"true", false, "Missing double quote"},
        {"FILE(\"/dev/full\") = main.k;\n", true, "Failed to write file: /dev/full\n"},
        {"FILE(\"a.scn\") = main.k main.k;\n", true, "Expected ',' or ';'"},
        {"DIRECTORY(\"d\") # \n", false, "Unrecognized character: #"},
        {"HEADER(\"x\");\nHEADER(\"y\");\n", true, "Multiple HEADER commands are not allowed"},
        {"RUN(echo);\n", false,
         "Expected quoted executable program name (with optional arguments)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string err;
        EXPECT_EQ(run(c.text, c.save, &err), 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The second search starts one character after the first hit. If there is no hit at all,
        // npos + 1 wraps to 0 and the search simply finds nothing again.
        EXPECT_EQ(err.find("Error in", err.find("Error in") + 1), std::string::npos)
            << "only the first problem is reported";
    }
    // The report names the file and the line and points at the place.
    std::string err;
    EXPECT_EQ(run("! comment\nDIRECTORY(\".\");\nFILE(\"a.scn\" \"rw\") = main.k;\n", false, &err), 0);
    EXPECT_EQ(err, "In scenario template t.sce\n"
                   "Error in scenario template line 3: \n"
                   "FILE(\"a.scn\" \"rw\"\n"
                   "               ^\n"
                   "Expected ')'\n");
    // A template that cannot be opened gives 0 as well. With a count of 0 the argument array may
    // be null.
    EXPECT_EQ(CALL(MS_load_scenario)("missing.sce", 0, nullptr), 0);
}

TEST_F(Scenario, QuotedStringsHoldUpTo999CharactersOverLineEnds)
{
    // The four letters of "true" plus 995 blanks make 999 characters. Trailing blanks do not
    // change what the command does, so only the length can decide between the two results.
    struct Case {
        std::string text;
        int ok;
    } cases[] = {
        {"RUN(\"true" + std::string(995, ' ') + "\");", 1},  // 999 characters
        {"RUN(\"true" + std::string(996, ' ') + "\");", 0},  // 1000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        std::string err;
        EXPECT_EQ(run(c.text, false, &err), c.ok) << err;
    }
    // A quoted name keeps its line end, and a "!" after it is no comment.
    std::string err;
    ASSERT_EQ(run("FILE(\"two\n!lines.scn\") = main.k;", true, &err), 1) << err;
    EXPECT_TRUE(exists("two\n!lines.scn"));
}

TEST_F(Scenario, LoadSkipsWriteOnlyFilesAndRegistersLazyFiles)
{
    set_value(V_k, 4.0f);
    ASSERT_EQ(run("FILE(\"k.scn\", \"w\") = main.k;", true), 1);
    // The value differs from the saved 4, so that a load which wrongly read the file would show.
    set_value(V_k, 5.0f);
    EXPECT_EQ(run("FILE(\"k.scn\", \"w\") = main.k;", false), 1);
    EXPECT_EQ(value(V_k), 5.0f) << "a write-only FILE is passed over when loading";

    EXPECT_EQ(run("FILE(\"k.scn\", \"rl\") = main.k;", false), 1);
    EXPECT_EQ(value(V_k), 4.0f) << "read on first use from the registered file";
    // The null name removes the registration. The model lives on after this test, while the file
    // disappears with the folder.
    CALL(MS_set_lazy_filename)(V_k, nullptr);
}

TEST_F(Scenario, SubstitutionOfArgumentsAndEnvironmentValues)
{
    setenv("TESK_TEST_V", "env value", 1);
    struct Case {
        const char *text;
        const char *out;
    } cases[] = {
        {"[$1][$2][$0][$3]", "[one][two words][][]\n"}, // $0 and missing arguments insert nothing
        {"[$q][$$]", "[q][$]\n"},                     // any other character is kept
        {"[$(TESK_TEST_V)]", "[env value]\n"},
        {"[$1]$(TESK_TEST_V", "[one]\n"},             // no closing ): the rest is dropped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The redirection comes before the text under test. In the case without a closing
        // parenthesis everything after it is dropped, and a redirection at the end would be lost
        // with it.
        std::string tpl = std::string("RUN(\"echo > sub.txt ") + c.text + "\");";
        std::string err;
        ASSERT_EQ(run(tpl, true, &err, {"one", "two words"}), 1) << err;
        EXPECT_EQ(read_file("sub.txt"), c.out);
    }
    unsetenv("TESK_TEST_V");
}

TEST_F(Scenario, OutsideValuesCannotChangeWhatACommandDoes)
{
    // The value contains single quotes of its own: merely putting quotes around it would end the
    // quoting early and run the touch. The files named injected_ and canary_ are witnesses, as
    // they can exist only if a value was executed.
    setenv("TESK_TEST_NOTE", "x'; touch injected_env; echo '", 1);
    std::string err;
    ASSERT_EQ(run("RUN(\"echo $1 > arg.txt\", \"w\");\n"
                  "RUN(\"echo $(TESK_TEST_NOTE) > env.txt\");\n",
                  true, &err, {"a; touch injected_arg $(id)"}),
              1)
        << err;
    EXPECT_EQ(read_file("arg.txt"), "a; touch injected_arg $(id)\n");
    EXPECT_EQ(read_file("env.txt"), "x'; touch injected_env; echo '\n");
    EXPECT_FALSE(exists("injected_arg"));
    EXPECT_FALSE(exists("injected_env"));

    // Inside a here-document quotes mean nothing: a value is still never
    // read as code there, in RUN or HEADER, from an argument or the
    // environment.
    setenv("TESK_TEST_NOTE", "$(touch canary_env)`touch canary_tick`", 1);
    // An unquoted here-document delimiter lets the shell expand $( ) and backquotes in the body,
    // so quotes around a value do not help there.
    const char *here_documents[] = {
        "RUN(\"cat > o1 <<EOF\n$1\nEOF\");",
        "RUN(\"cat > o1 <<EOF\n$(TESK_TEST_NOTE)\nEOF\");",
        "HEADER(\"cat <<EOF\n$1 $(TESK_TEST_NOTE)\nEOF\");\nFILE(\"h.scn\") = main.k;",
    };
    for (const char *tpl : here_documents) {
        SCOPED_TRACE(tpl);
        // The first two templates both write o1, so after the loop it holds the text of the
        // environment value. The argument is looked for in h.scn, whose header has both.
        ASSERT_EQ(run(tpl, true, &err, {"$(touch canary_arg)"}), 1) << err;
        EXPECT_FALSE(exists("canary_arg"));
        EXPECT_FALSE(exists("canary_env"));
        EXPECT_FALSE(exists("canary_tick"));
    }
    EXPECT_NE(read_file("o1").find("$(touch canary_env)`touch canary_tick`"), std::string::npos);
    EXPECT_NE(read_file("h.scn").find("$(touch canary_arg)"), std::string::npos);

    // RUN with "r" only runs in load direction.
    ASSERT_EQ(run("RUN(\"touch ran\", \"r\");", true), 1);
    EXPECT_FALSE(exists("ran"));
    ASSERT_EQ(run("RUN(\"touch ran\", \"r\");", false), 1);
    EXPECT_TRUE(exists("ran"));

    // A header's output heads every file written after it, as comments.
    set_value(V_k, 1.0f);
    // The template receives a backslash and an n, which printf turns into line ends. The empty
    // line becomes a bare "!" and the last line gets the line end it lacked: 10 + 2 + 7 = 19
    // characters, the length compared below.
    ASSERT_EQ(run("HEADER(\"printf 'made by\\n\\nhand'\");\nFILE(\"h.scn\") = main.k;\n", true, &err),
              1)
        << err;
    std::string file = read_file("h.scn");
    EXPECT_EQ(file.compare(0, 19, "! made by\n!\n! hand\n"), 0) << file;
    unsetenv("TESK_TEST_NOTE");
}

} // namespace
