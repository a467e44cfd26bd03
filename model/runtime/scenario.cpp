// Scenario templates: small text programs that say which variables of a
// scenario go into which step-data files and which commands run around
// them. One template serves both directions: MS_load_scenario reads a
// scenario into the current dataset, MS_save_scenario writes it out.
#include "tesk_model.h"
#include "rt_messages.h"
#include "runtime_internal.h"
#include "osport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

const size_t max_token = 999;     // longest quoted string or name
const size_t max_expanded = 1023; // longest expanded file name or command
const size_t max_env_name = 127;  // longest $(NAME)

enum class Tok { name, string, punct, end, bad };

struct Flags {
    bool read = true;
    bool write = true;
    bool lazy = false;
    const char *mode = "wa";
};

// One execution of a template.
class Template {
public:
    Template(const char *file, bool save, int argc, char **argv)
        : file_(file ? file : ""), save_(save), argc_(argc), argv_(argv)
    {
    }
    ~Template();
    bool run();

private:
    // ---- reading characters and tokens ----
    int getch(bool comments = true); // false inside a quoted string
    int peekch();
    Tok next();

    // ---- statements ----
    void statement_directory();
    void statement_file();
    void statement_header();
    void statement_run();
    bool command_argument(std::string *command);
    bool parse_flags(const std::string &text, Flags *flags);
    bool flags_and_close(Flags *flags);
    bool expand(const std::string &text, bool command, std::string *out);
    int run_command(const std::string &command, int out_fd);
    bool file_path(const std::string &name, std::string *out);
    void read_variables(FILE *f);
    bool write_variables(FILE *f, const char *mode); // false: a series failed
    void skip_variables();
    template <typename Fn> void for_each_listed(Fn fn);
    bool expect_punct(char c, const char *msg);

    // ---- messages ----
    void report(const char *head, const char *msg, const char *detail);
    void error(const char *msg, const char *detail = nullptr);
    void warning(const char *msg, const char *detail = nullptr);

    std::string file_;
    bool save_;
    int argc_;
    char **argv_;
    FILE *in_ = nullptr;
    int line_ = 1;
    std::string line_text_; // the current line up to the point reached
    bool at_line_start_ = true;
    bool failed_ = false;
    std::string dir_ = ".";
    std::string header_text_;
    bool have_header_ = false;
    bool file_seen_ = false;
    // The values a command expanded last refers to, as "NAME=value".
    std::vector<std::string> command_vars_;

    // The token just read.
    Tok tok_ = Tok::end;
    std::string text_;
};

Template::~Template()
{
    if (in_)
        fclose(in_);
}

int Template::peekch()
{
    int c = getc(in_);
    if (c != EOF)
        ungetc(c, in_);
    return c;
}

int Template::getch(bool comments)
{
    for (;;) {
        int c = getc(in_);
        if (c == EOF)
            return c;
        if (comments && at_line_start_ && c == '!') {
            // A comment line: skip it whole.
            while (c != EOF && c != '\n')
                c = getc(in_);
            if (c == EOF)
                return c;
            ++line_;
            continue;
        }
        if (c == '\n') {
            ++line_;
            line_text_.clear();
            at_line_start_ = true;
        } else {
            at_line_start_ = false;
            line_text_ += static_cast<char>(c);
        }
        return c;
    }
}

Tok Template::next()
{
    text_.clear();
    int c;
    do {
        c = getch();
    } while (c != EOF && isspace(c));
    if (c == EOF)
        return tok_ = Tok::end;
    if (c == '"') {
        // Everything up to the next double quote, line ends included.
        for (;;) {
            c = getch(false);
            if (c == '"')
                return tok_ = Tok::string;
            if (c == EOF || text_.size() >= max_token) {
                error("Missing double quote");
                return tok_ = Tok::bad;
            }
            text_ += static_cast<char>(c);
        }
    }
    if (isalpha(c)) {
        text_ += static_cast<char>(c);
        for (;;) {
            int n = peekch();
            if (n == EOF || !(isalnum(n) || n == '.' || n == '_'))
                break;
            if (text_.size() >= max_token) {
                error("Name too long");
                return tok_ = Tok::bad;
            }
            text_ += static_cast<char>(getch());
        }
        return tok_ = Tok::name;
    }
    if (strchr("(),;=", c)) {
        text_ = static_cast<char>(c);
        return tok_ = Tok::punct;
    }
    char detail[16];
    if (isprint(c))
        snprintf(detail, sizeof detail, "%c", c);
    else
        snprintf(detail, sizeof detail, "\\%3o", c);
    error("Unrecognized character", detail);
    return tok_ = Tok::bad;
}

void Template::report(const char *head, const char *msg, const char *detail)
{
    rt_rte_printf("In scenario template %s\n", file_.c_str());
    rt_rte_printf("%s scenario template line %1d: \n", head, line_);
    rt_rte_printf("%s\n", line_text_.c_str());
    std::string caret(line_text_.size() >= 2 ? line_text_.size() - 2 : 0, ' ');
    rt_rte_printf("%s^\n", caret.c_str());
    if (detail && *detail)
        rt_rte_printf("%s: %s\n", msg, detail);
    else
        rt_rte_printf("%s\n", msg);
}

void Template::error(const char *msg, const char *detail)
{
    if (failed_)
        return; // only the first problem of an execution is reported
    failed_ = true;
    report("Error in", msg, detail);
}

void Template::warning(const char *msg, const char *detail)
{
    report("Warning for", msg, detail);
}

bool Template::expect_punct(char c, const char *msg)
{
    Tok t = next();
    if (failed_)
        return false;
    if (t != Tok::punct || text_[0] != c) {
        error(msg);
        return false;
    }
    return true;
}

// Passes over the comment lines that a HEADER put at the head of a file.
void skip_header_comments(FILE *f)
{
    int c;
    while ((c = getc(f)) == '!') {
        while (c != EOF && c != '\n')
            c = getc(f);
    }
    if (c != EOF)
        ungetc(c, f);
}

// In a command an inserted value is never put into the command text, where
// the shell would parse it (quotes mean nothing inside a here-document):
// the text gets a reference to a variable of the command's own environment
// that holds the value ("$TESK_ARG1" for $1, "$TESK_ENV1" for the first
// $(NAME)), and the shell takes that as one literal word in every context.
bool Template::expand(const std::string &text, bool command, std::string *out)
{
    out->clear();
    command_vars_.clear();
    int env_values = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '$') {
            *out += c;
            continue;
        }
        if (i + 1 >= text.size())
            break; // a lone $ at the end is dropped
        char n = text[i + 1];
        std::string value;
        bool inserted = false;
        if (n >= '0' && n <= '9') {
            int k = n - '0';
            if (k >= 1 && k <= argc_ && argv_ && argv_[k - 1]) {
                value = argv_[k - 1];
                inserted = true;
            }
            ++i;
        } else if (n == '(') {
            size_t close = text.find(')', i + 2);
            if (close == std::string::npos)
                break; // no closing ): the rest is dropped
            std::string name = text.substr(i + 2, close - i - 2);
            if (name.size() > max_env_name) {
                error("Environment variable name too long", name.substr(0, 40).c_str());
                return false;
            }
            const char *env = getenv(name.c_str());
            if (!env) {
                error("Environment variable undefined", name.c_str());
                return false;
            }
            value = env;
            inserted = true;
            i = close;
        } else {
            *out += n; // any other character after $ is kept, the $ dropped
            ++i;
        }
        if (inserted && !command) {
            *out += value;
        } else if (inserted) {
            std::string var = n == '(' ? "TESK_ENV" + std::to_string(++env_values) : std::string("TESK_ARG") + n;
            *out += "\"$" + var + "\"";
            command_vars_.push_back(var + "=" + value);
        }
        if (out->size() > max_expanded) {
            error("Expanded text too long", text.c_str());
            return false;
        }
    }
    if (out->size() > max_expanded) {
        error("Expanded text too long", text.c_str());
        return false;
    }
    return true;
}

// A FILE name expanded and put in the current directory ("dir/name"). A
// name that is absolute once expanded is taken as it stands, and an empty
// directory adds nothing, so neither is turned into another path.
bool Template::file_path(const std::string &name, std::string *out)
{
    std::string file, dir;
    if (!expand(name, false, &file))
        return false;
    if (file.empty() || file[0] != '/') {
        if (!expand(dir_, false, &dir))
            return false;
        if (!dir.empty())
            file = dir + "/" + file;
    }
    if (file.size() > max_expanded) {
        error("Expanded text too long", name.c_str());
        return false;
    }
    *out = file;
    return true;
}

bool Template::parse_flags(const std::string &text, Flags *flags)
{
    Flags f;
    f.read = f.write = false;
    bool form_a = true, form_t = false;
    for (char c : text) {
        switch (tolower(static_cast<unsigned char>(c))) {
        case 'r':
            f.read = true;
            break;
        case 'w':
            f.write = true;
            break;
        case 'l':
            f.lazy = true;
            break;
        case 'b':
            form_a = false;
            break;
        case 't':
            form_t = true;
            break;
        case 'a':
            form_a = true;
            break;
        default:
            error("Unknown flag in", text.c_str());
            return false;
        }
    }
    if (!f.read && !f.write) {
        error("No r or w specified in flags");
        return false;
    }
    f.mode = !form_a ? "wb" : form_t ? "wt" : "wa";
    *flags = f;
    return true;
}

// The end of a FILE or RUN head: an optional "," and flags string, then
// ")". Without a flags string *flags keeps its defaults.
bool Template::flags_and_close(Flags *flags)
{
    Tok t = next();
    if (failed_)
        return false;
    if (t == Tok::punct && text_[0] == ',') {
        if (next() != Tok::string) {
            error("Expected quoted string with flags");
            return false;
        }
        if (!parse_flags(text_, flags))
            return false;
        t = next();
        if (failed_)
            return false;
    }
    if (t != Tok::punct || text_[0] != ')') {
        error("Expected ')'");
        return false;
    }
    return true;
}

void Template::statement_directory()
{
    if (!expect_punct('(', "Expected '('"))
        return;
    if (next() != Tok::string) {
        error("Expected quoted directory name");
        return;
    }
    std::string dir = text_;
    if (!expect_punct(')', "Expected ')'") || !expect_punct(';', "Expected ';'"))
        return;
    dir_ = dir;
}

template <typename Fn> void Template::for_each_listed(Fn fn)
{
    for (;;) {
        Tok t = next();
        if (failed_)
            return;
        if (t != Tok::name) {
            error("Expected variable name instead of", text_.c_str());
            return;
        }
        fn(text_);
        t = next();
        if (failed_)
            return;
        if (t == Tok::punct && text_[0] == ';')
            return;
        if (t != Tok::punct || text_[0] != ',') {
            error("Expected ',' or ';'");
            return;
        }
    }
}

void Template::skip_variables()
{
    for_each_listed([](const std::string &) {});
}

void Template::read_variables(FILE *f)
{
    for_each_listed([&](const std::string &name) {
        int var = MS_get_var_id(name.c_str());
        if (var < 0)
            warning("Unknown variable", name.c_str());
        // An unknown name's series is read and dropped, so the next one is
        // found where it starts.
        teskrt::read_step_series(var < 0 ? nullptr : MS_var(var), f);
    });
}

bool Template::write_variables(FILE *f, const char *mode)
{
    bool written = true;
    for_each_listed([&](const std::string &name) {
        int var = MS_get_var_id(name.c_str());
        if (var < 0)
            warning("Unknown variable", name.c_str());
        else if (!teskrt::write_step_series(MS_var(var), f, mode))
            written = false;
    });
    return written;
}

void Template::statement_file()
{
    if (!expect_punct('(', "Expected '('"))
        return;
    if (next() != Tok::string) {
        error("Expected quoted filename");
        return;
    }
    std::string name = text_;
    Flags flags;
    if (!flags_and_close(&flags))
        return;
    if (!expect_punct('=', "Expected '='"))
        return;
    file_seen_ = true;
    std::string path;
    if (!file_path(name, &path))
        return;

    if (!save_ && flags.read) {
        if (flags.lazy) {
            if (next() != Tok::name) {
                error("Expected variable name instead of", text_.c_str());
                return;
            }
            int var = MS_get_var_id(text_.c_str());
            if (var < 0) {
                error("Unknown variable", text_.c_str());
                return;
            }
            MS_set_lazy_filename(var, path.c_str());
            Tok end = next();
            if (!failed_ && (end != Tok::punct || text_[0] != ';'))
                error("For lazy evaluation only 1 variable allowed");
            return;
        }
        FILE *f = osport_fopen(path.c_str(), "rb");
        if (!f) {
            error("Failed to open file", path.c_str());
            return;
        }
        skip_header_comments(f);
        teskrt::set_data_file(path.c_str());
        read_variables(f);
        teskrt::set_data_file(nullptr);
        fclose(f);
        return;
    }
    if (save_ && flags.write) {
        // Written beside the old file and put in its place only when the
        // statement is complete, so a failed save keeps the old scenario.
        teskrt::SafeFile out(path.c_str());
        FILE *f = out.stream();
        if (!f) {
            error("Failed to open file", path.c_str());
            return;
        }
        if (have_header_)
            fwrite(header_text_.data(), 1, header_text_.size(), f);
        teskrt::set_data_file(path.c_str());
        bool written = write_variables(f, flags.mode);
        teskrt::set_data_file(nullptr);
        // A file missing a series is not a saved scenario: the old one stays
        // and the save fails.
        if (!failed_ && (!written || !out.commit()))
            error("Failed to write file", path.c_str());
        return;
    }
    skip_variables();
}

// The opening of HEADER and RUN: '(' and the quoted command line.
bool Template::command_argument(std::string *command)
{
    Tok t = next();
    if (failed_)
        return false;
    if (t != Tok::punct || text_[0] != '(') {
        error("Expected '(' instead of", text_.c_str());
        return false;
    }
    if (next() != Tok::string) {
        error("Expected quoted executable program name (with optional arguments)");
        return false;
    }
    *command = text_;
    return true;
}

// Runs an expanded command with the values it refers to in its
// environment; returns the wait status, -1 when it could not start.
int Template::run_command(const std::string &command, int out_fd)
{
    std::vector<const char *> vars;
    for (const std::string &v : command_vars_)
        vars.push_back(v.c_str());
    vars.push_back(nullptr);
    return osport_run(command.c_str(), vars.data(), out_fd);
}

void Template::statement_header()
{
    std::string command;
    if (!command_argument(&command))
        return;
    if (file_seen_) {
        error("HEADER command should precede all FILE commands");
        return;
    }
    if (have_header_) {
        error("Multiple HEADER commands are not allowed");
        return;
    }
    if (save_) {
        std::string expanded;
        if (!expand(command, true, &expanded))
            return;
        // The command's output, kept in a temporary file for this execution,
        // becomes the comment block at the head of every FILE written.
        FILE *raw = tmpfile();
        if (!raw) {
            error("Can not create temporary file");
            return;
        }
        if (run_command(expanded, fileno(raw)) == -1) {
            fclose(raw);
            error("Can not execute command", expanded.c_str());
            return;
        }
        rewind(raw);
        header_text_.clear();
        int c, prev = '\n';
        while ((c = getc(raw)) != EOF) {
            if (prev == '\n') {
                header_text_ += '!';
                if (c != '\n')
                    header_text_ += ' ';
            }
            header_text_ += static_cast<char>(c);
            prev = c;
        }
        if (prev != '\n')
            header_text_ += '\n';
        fclose(raw);
        have_header_ = true;
    }
    if (!expect_punct(')', "Expected ')'"))
        return;
    expect_punct(';', "Expected ';'");
}

void Template::statement_run()
{
    std::string command;
    if (!command_argument(&command))
        return;
    Flags flags;
    if (!flags_and_close(&flags))
        return;
    if ((!save_ && flags.read) || (save_ && flags.write)) {
        std::string expanded;
        if (!expand(command, true, &expanded))
            return;
        run_command(expanded, -1);
    }
    expect_punct(';', "Expected ';'");
}

bool Template::run()
{
    in_ = osport_fopen(file_.c_str(), "rb");
    if (!in_) {
        rt_rte_printf("%s: %s\n", "Failed to open scenario", file_.c_str());
        return false;
    }
    for (;;) {
        Tok t = next();
        if (failed_)
            break;
        if (t != Tok::name) {
            if (t != Tok::end)
                error("Expected HEADER, FILE, DIRECTORY or RUN keyword");
            break;
        }
        const char *kw = text_.c_str();
        if (!osport_strcasecmp(kw, "file"))
            statement_file();
        else if (!osport_strcasecmp(kw, "directory"))
            statement_directory();
        else if (!osport_strcasecmp(kw, "header"))
            statement_header();
        else if (!osport_strcasecmp(kw, "run"))
            statement_run();
        else {
            error("Expected HEADER, FILE, DIRECTORY or RUN keyword");
            break;
        }
        if (failed_)
            break;
    }
    return !failed_;
}

int execute(const char *file, bool save, int argc, char **argv)
{
    // Nothing may leave the interface as an exception; running out of
    // memory ends the process as every failed allocation of the runtime.
    try {
        Template tpl(file, save, argc, argv);
        return tpl.run() ? 1 : 0;
    } catch (const std::bad_alloc &) {
        MS_error_exit("malloc failed", "for scenario template", 1);
    }
}

} // namespace

int MS_load_scenario(const char *template_file, int argc, char **argv)
{
    return execute(template_file, false, argc, argv);
}

int MS_save_scenario(const char *template_file, int argc, char **argv)
{
    return execute(template_file, true, argc, argv);
}
