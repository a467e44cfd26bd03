// teskc: the model compiler. Reads a model text (.tesk), checks it, emits
// the model code in C and builds the model library (.mdl) with the system
// C compiler against the model runtime.
#include "build_library.h"
#include "compile.h"
#include "osport.h"
#include "tesk_model.h"
#include "xmile_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// --help prints this text to standard output. Its numbers mirror the code and must change with it:
// the 300 equations come from block_size, exit status 2 from bad_option.
const char usage[] =
    "Usage: teskc MODEL.tesk [-o MODEL.mdl] [--emit-c FILE.c] [--check] [options]\n"
    "       teskc MODEL.xmile [-o MODEL.mdl] [options]\n"
    "       teskc --to-tesk MODEL.xmile [-o MODEL.tesk]\n"
    "Compiles a model text into a model library. A model in XMILE (.xmile,\n"
    ".stmx) is read into the same language first (see docs/models/xmile.md).\n"
    "\n"
    "  -o FILE          the model library to write (default: MODEL.mdl beside the text)\n"
    "  --emit-c FILE    also keep the generated C code in FILE\n"
    "  --check          check the text only; write nothing\n"
    "  --to-tesk        write the model text an XMILE file reads as (to -o FILE,\n"
    "                   or to standard output); build nothing\n"
    "  --rpath PATHS    where the library looks for the runtime's shared libraries\n"
    "                   when loaded (default: the folder teskc took them from)\n"
    "  --no-unit-check  do not warn where the units of an equation disagree\n"
    "  --fast           build at a quick optimisation level, for the edit-run loop\n"
    "                   (the same results; the model runs somewhat slower)\n"
    "  --no-cache       compile every unit of a large model anew\n"
    "  --color=WHEN     colour the messages: auto (on a terminal; the default),\n"
    "                   always or never\n"
    "  --diagnostics-format=FORMAT\n"
    "                   text (the default) or json: one array of objects with\n"
    "                   file, line, column, severity, message and fixits\n"
    "  --version        print the compiler's version\n"
    "  --help           print this text\n"
    "\n"
    "Errors and warnings go to standard error; warnings do not stop the build.\n"
    "The C compiler is 'cc', or the program named by the environment variable CC.\n"
    "A large model's code is built in units, side by side; each unit compiled is\n"
    "kept in $XDG_CACHE_HOME/tesk/teskc (or ~/.cache/tesk/teskc), so a rebuild\n"
    "after a small change compiles only the units it changed. TESKC_BLOCK sets\n"
    "the equations per block of the code (300; a model of more has units).\n"
    "Exit status: 0 when the model library was written (or, with --check, the\n"
    "text is sound), 1 for errors in the text or a failed build, 2 for a bad option.\n";

// Whether two paths name one file (through links, other spellings of the
// folder, or hard links); false when either does not exist.
bool same_file(const std::string &a, const std::string &b) {
  // stat follows links, and device plus inode identify the file whatever its spelling. An output
  // that does not exist yet makes stat fail, so a first build counts as no clash.
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// An output that is the model text, or both outputs one file, would be
// overwritten by the build; refused before anything is read or written.
std::string output_clash(const std::string &input, const std::string &output, const std::string &emit_c) {
  // An empty result means no clash; otherwise the result is the message for bad_option.
  if (same_file(input, output))
    return "the model library " + output + " is the model text itself; name another file with -o";
  if (!emit_c.empty() && same_file(input, emit_c))
    return "--emit-c " + emit_c + " is the model text itself; name another file";
  // The names are compared as text too, because same_file is false while neither output exists:
  // with -o m.c --emit-c m.c on a first build, the equal strings reveal the clash.
  if (!emit_c.empty() && (emit_c == output || same_file(emit_c, output)))
    return "--emit-c and -o name the same file " + output;
  return std::string();
}

// Returns the exit status for a bad option, so main can report and leave in one statement.
int bad_option(const std::string &what) {
  fprintf(stderr, "teskc: %s\n%s", what.c_str(), "Try 'teskc --help'.\n");
  return 2;
}

// Carries the text through the void pointer of osport_replace_file to write_text. It borrows the
// string, which must outlive the call.
struct WriteText {
  const std::string *text;
};

// The callback for osport_replace_file: context must point to a WriteText, and the result is 1 on
// success, 0 on failure.
int write_text(const char *temp_path, void *context) {
  const std::string &text = *static_cast<WriteText *>(context)->text;
  FILE *f = fopen(temp_path, "wb");
  if (!f)
    return 0;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that it runs even after a short write. Its result counts, since
  // buffered bytes may reach the disk, or fail to, at this point.
  ok = fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}

// Equations per block of a large model's code: TESKC_BLOCK, or 300; -1
// for a value that is not a number above 0.
int block_size() {
  const char *v = getenv("TESKC_BLOCK");
  if (!v || !*v)
    return 300;
  char *end = nullptr;
  long n = strtol(v, &end, 10);
  // The whole value must be a number, from 1 to 1000000: "50" gives 50, while "50x" and "0" give
  // -1. The upper bound keeps the cast to int in range and also refuses what strtol clamps on
  // overflow.
  return *end == '\0' && n > 0 && n <= 1000000 ? static_cast<int>(n) : -1;
}

// Where --emit-c FILE puts the further units: FILE-N.c (FILE's own
// ending, .c, left off first).
std::string unit_path(const std::string &file, size_t unit) {
  std::string stem = file;
  // With unit 2, "out.c" becomes "out-2.c", and so does "out". The size test leaves a name that is
  // just ".c" whole, so the stem does not end up empty.
  if (stem.size() > 2 && stem.compare(stem.size() - 2, 2, ".c") == 0)
    stem.erase(stem.size() - 2);
  return stem + "-" + std::to_string(unit) + ".c";
}

} // namespace

int main(int argc, char **argv) {
  std::string input, output, emit_c, rpath;
  bool check_only = false, unit_check = true, json = false, to_tesk = false, fast = false, cache = true;
  std::string color = "auto";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the word after an option as its value and moves i past it, which is why i is captured
    // by reference. Null means the option was the last word. A word starting with a dash is
    // accepted too, so "-o -" works.
    auto value = [&](const char *name) -> const char * {
      if (i + 1 >= argc)
        return nullptr;
      (void)name;
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      fputs(usage, stdout);
      return 0;
    } else if (a == "--version") {
      printf("teskc %s (model interface %d)\n", TESKC_VERSION, MDL_INTERFACE_VERSION);
      return 0;
    } else if (a == "-o") {
      const char *v = value("-o");
      if (!v)
        return bad_option("-o needs a file name");
      output = v;
    } else if (a == "--emit-c") {
      const char *v = value("--emit-c");
      if (!v)
        return bad_option("--emit-c needs a file name");
      emit_c = v;
    } else if (a == "--rpath") {
      const char *v = value("--rpath");
      if (!v)
        return bad_option("--rpath needs a list of folders");
      rpath = v;
    } else if (a == "--to-tesk") {
      to_tesk = true;
    } else if (a == "--check") {
      check_only = true;
    } else if (a == "--no-unit-check") {
      unit_check = false;
    } else if (a == "--fast") {
      fast = true;
    } else if (a == "--no-cache") {
      // compare clamps its length to the string, so a word shorter than the prefix is simply
      // unequal. Both spellings share the branch because the value is cut after the '='.
      cache = false;
    } else if (a.compare(0, 8, "--color=") == 0 || a.compare(0, 9, "--colour=") == 0) {
      color = a.substr(a.find('=') + 1);
      if (color != "auto" && color != "always" && color != "never")
        return bad_option("--color takes auto, always or never, not '" + color + "'");
    } else if (a.compare(0, 21, "--diagnostics-format=") == 0) {
      // 21 is the length of "--diagnostics-format=", so f is what follows the '='.
      std::string f = a.substr(21);
      if (f != "text" && f != "json")
        return bad_option("--diagnostics-format takes text or json, not '" + f + "'");
      json = f == "json";
    } else if (!a.empty() && a[0] == '-') {
      return bad_option("unknown option '" + a + "'");
    } else if (input.empty()) {
      input = a;
    } else {
      return bad_option("one model text at a time ('" + input + "' and '" + a + "' given)");
    }
  }
  if (input.empty())
    return bad_option("no model text given");
  struct stat st;
  // On Linux a folder can be opened for reading and then yields no text, so it is refused here. A
  // path that stat cannot find passes on, and the open below reports it.
  if (stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return bad_option(input + " is a folder; name the model text (MODEL.tesk)");
  bool xmile = teskc::is_xmile_path(input);
  if (to_tesk && !xmile)
    return bad_option("--to-tesk reads an XMILE file (.xmile, .stmx), not " + input);
  if (to_tesk && !emit_c.empty())
    return bad_option("--to-tesk writes the model text only; --emit-c does not go with it");
  // "-" stands for standard output in the --to-tesk branch. It must be set before the next step,
  // which would otherwise fill in an .mdl name.
  if (to_tesk && output.empty())
    output = "-";
  if (output.empty()) {
    output = input;
    size_t dot = output.rfind('.');
    size_t slash = output.rfind('/');
    // A dot counts as the start of an ending only after the last slash: "a.b/fish.tesk" gives
    // "a.b/fish.mdl", and "a.b/fish" gives "a.b/fish.mdl" too, with the folder's dot left alone.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      output.erase(dot);
    output += ".mdl";
  }
  if (!check_only) {
    std::string clash = output_clash(input, output, emit_c);
    if (!clash.empty())
      return bad_option(clash);
  }

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    fprintf(stderr, "teskc: cannot read %s: %s\n", input.c_str(), strerror(errno));
    return 1;
  }
  std::stringstream ss;
  // An empty file sets the fail bit of ss, which does not matter here: ss.str() still gives the
  // empty text.
  ss << in.rdbuf();
  teskc::CompileOptions options;
  options.emit = !check_only;
  options.unit_check = unit_check;
  options.block = block_size();
  // getenv cannot return null in this message: block_size gives -1 just for a value that is set
  // and not empty.
  if (options.block < 0)
    return bad_option("TESKC_BLOCK takes a number of equations above 0, not '" + std::string(getenv("TESKC_BLOCK")) +
                      "'");
  teskc::Compiled c;
  std::string tesk_text, notes;
  if (xmile) {
    // A translation needs no C code, but the model is still compiled, so its errors are reported
    // and stop the writing below.
    if (to_tesk)
      options.emit = false;
    c = teskc::compile_xmile(input, ss.str(), options, &tesk_text, &notes);
  } else {
    c = teskc::compile_text(input, ss.str(), options);
  }
  if (xmile) {
    // Messages name the XML lines; the text's own format would quote lines
    // of the translation as if they were the file's.
    fputs(notes.c_str(), stderr);
    fputs(c.diagnostics.c_str(), stderr);
    if (!c.ok)
      fprintf(stderr, "%d error%s; nothing written\n", c.errors, c.errors == 1 ? "" : "s");
  } else if (json) {
    // No count line follows as in the text format, because it would break the JSON on standard
    // error.
    fputs(c.source->format_json().c_str(), stderr);
  } else {
    // Colour on a terminal that shows it, unless the user says otherwise
    // (NO_COLOR is the common way to say so for every program at once).
    const char *term = getenv("TERM"), *no_color = getenv("NO_COLOR");
    teskc::FormatOptions fo;
    // "always" skips the tests; "auto" asks about descriptor 2, where the messages go. An empty
    // NO_COLOR counts as unset.
    fo.color = color == "always" || (color == "auto" && isatty(2) && term && strcmp(term, "dumb") != 0 &&
                                     !(no_color && *no_color));
    fputs(c.source->format(fo).c_str(), stderr);
    if (!c.ok)
      fprintf(stderr, "%d error%s%s; no model library written\n", c.errors, c.errors == 1 ? "" : "s",
              c.warnings ? (", " + std::to_string(c.warnings) + (c.warnings == 1 ? " warning" : " warnings")).c_str()
                         : "");
    else if (c.warnings)
      fprintf(stderr, "%d warning%s\n", c.warnings, c.warnings == 1 ? "" : "s");
  }
  // Errors end the run here, warnings do not; the steps below rely on a model that compiled.
  if (!c.ok)
    return 1;
  if (to_tesk) {
    // Each statement stands on the line of its XML element; the first two
    // lines, when empty, say where the text comes from.
    std::string text = tesk_text;
    if (text.compare(0, 2, "\n\n") == 0)
      text = "// Translated by teskc from " + input + "\n// (each statement on the line of its XML element)" + text.substr(1);
    if (output == "-") {
      fputs(text.c_str(), stdout);
      return 0;
    }
    WriteText t{&text};
    if (!osport_replace_file(output.c_str(), write_text, &t)) {
      fprintf(stderr, "teskc: cannot write %s: %s\n", output.c_str(), strerror(errno));
      return 1;
    }
    return 0;
  }
  // Leaves before the toolchain is looked for, so a check needs no C compiler.
  if (check_only)
    return 0;

  teskc::Toolchain tc;
  std::string error;
  if (!teskc::find_toolchain(tc, error)) {
    fprintf(stderr, "teskc: %s\n", error.c_str());
    return 1;
  }
  // Set after find_toolchain has filled tc, so that it cannot replace the user's value; empty
  // without --rpath.
  tc.rpath = rpath;
  if (!c.c_units.empty()) {
    // A large model: units compiled side by side at -O2, which keeps the
    // step's speed at a fraction of -O3's build time.
    tc.optimize = fast ? "-O1" : "-O2";
    std::vector<std::string> units;
    // The main code becomes unit 0, ahead of the further units, and the loop below names files by
    // this order: with --emit-c m.c, three units go to m.c, m-1.c and m-2.c. The strings are
    // moved, so c no longer holds the code after this.
    units.push_back(std::move(c.c_code));
    for (std::string &u : c.c_units)
      units.push_back(std::move(u));
    if (!emit_c.empty())
      for (size_t u = 0; u < units.size(); ++u) {
        std::string path = u == 0 ? emit_c : unit_path(emit_c, u);
        WriteText t{&units[u]};
        if (!osport_replace_file(path.c_str(), write_text, &t)) {
          fprintf(stderr, "teskc: cannot write %s: %s\n", path.c_str(), strerror(errno));
          return 1;
        }
      }
    teskc::UnitBuild build;
    // With --no-cache the field keeps the default of UnitBuild.
    if (cache)
      build.cache_dir = teskc::default_cache_dir();
    if (!teskc::build_units(tc, units, output, build, error)) {
      fprintf(stderr, "teskc: %s; no model library written\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (fast)
    tc.optimize = "-O1";
  // build_library takes the C code as a file, so without --emit-c a temporary one is made and
  // removed again.
  std::string c_file = emit_c;
  std::string temp_c;
  WriteText text{&c.c_code};
  if (!c_file.empty()) {
    if (!osport_replace_file(c_file.c_str(), write_text, &text)) {
      fprintf(stderr, "teskc: cannot write %s: %s\n", c_file.c_str(), strerror(errno));
      return 1;
    }
  } else {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/teskc-XXXXXX.c";
    // mkstemps replaces the X's in place, hence a writable copy ending in a null byte. The 2 is
    // the length of ".c", kept at the end so the compiler takes the file for C.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), 2);
    if (fd < 0) {
      fprintf(stderr, "teskc: cannot make a temporary file: %s\n", strerror(errno));
      return 1;
    }
    temp_c = name.data();
    // A short write counts as failure, as does -1.
    bool ok = write(fd, c.c_code.data(), c.c_code.size()) == static_cast<ssize_t>(c.c_code.size());
    ok = close(fd) == 0 && ok;
    if (!ok) {
      // The message comes before unlink, which could change errno.
      fprintf(stderr, "teskc: cannot write %s: %s\n", temp_c.c_str(), strerror(errno));
      unlink(temp_c.c_str());
      return 1;
    }
    c_file = temp_c;
  }
  bool built = teskc::build_library(tc, c_file, output, error);
  // Removed before the result is looked at, so a failed build leaves no temporary file either. A
  // file from --emit-c stays, as temp_c is then empty.
  if (!temp_c.empty())
    unlink(temp_c.c_str());
  if (!built) {
    fprintf(stderr, "teskc: %s; no model library written\n", error.c_str());
    return 1;
  }
  return 0;
}
