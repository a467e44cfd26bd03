#include "build_library.h"

#include "osport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#ifndef TESKC_INSTALL_LIBDIR
#define TESKC_INSTALL_LIBDIR "lib/tesk"
#endif
#ifndef TESKC_INSTALL_INCLUDEDIR
#define TESKC_INSTALL_INCLUDEDIR "include/tesk"
#endif
#ifndef TESKC_EXTRA_FLAGS
#define TESKC_EXTRA_FLAGS ""
#endif

namespace teskc {

namespace {

bool is_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string program_folder() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0)
    return std::string();
  std::string path(buf.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> words(const char *text) {
  std::vector<std::string> out;
  std::string w;
  for (const char *p = text; *p; ++p) {
    if (*p == ' ') {
      if (!w.empty())
        out.push_back(w);
      w.clear();
    } else {
      w += *p;
    }
  }
  if (!w.empty())
    out.push_back(w);
  return out;
}

struct BuildJob {
  const Toolchain *tc;
  const std::string *c_file;
  std::string error;
};

} // namespace

std::vector<std::string> compiler_command(const Toolchain &tc, const std::string &c_file, const std::string &output) {
  std::vector<std::string> args = {tc.compiler, "-std=c11", tc.optimize, "-fPIC", "-shared", "-fvisibility=hidden",
                                   "-ffp-contract=off", "-fno-math-errno", "-w"};
  for (const std::string &f : words(TESKC_EXTRA_FLAGS))
    args.push_back(f);
  args.push_back("-I" + tc.include_dir);
  args.push_back("-o");
  args.push_back(output);
  args.push_back("-x");
  args.push_back("c");
  args.push_back(c_file);
  args.push_back("-x");
  args.push_back("none");
  args.push_back("-Wl,--whole-archive");
  args.push_back(tc.lib_dir + "/libteskrt.a");
  args.push_back("-Wl,--no-whole-archive");
  args.push_back("-L" + tc.lib_dir);
  args.push_back("-losport");
  args.push_back("-lstepio");
  args.push_back("-Wl,-rpath," + (tc.rpath.empty() ? tc.lib_dir : tc.rpath));
  args.push_back("-Wl,-Bsymbolic");
#ifndef TESKC_LINK_LOOSE
  // A model missing an entry fails to link instead of failing to load. (A
  // fuzzing build leaves the sanitizers' symbols to the program instead.)
  args.push_back("-Wl,--no-undefined");
#endif
  args.push_back("-lstdc++");
  args.push_back("-lm");
  args.push_back("-ldl");
  return args;
}

namespace {

// Runs the compiler without a shell: every path is one argument as it is.
int run_compiler(const char *temp_path, void *context) {
  auto *job = static_cast<BuildJob *>(context);
  const Toolchain &tc = *job->tc;
  std::vector<std::string> args = compiler_command(tc, *job->c_file, temp_path);
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    job->error = "cannot start the C compiler '" + tc.compiler + "': " + strerror(rc);
    return 0;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      job->error = "lost the C compiler: " + std::string(strerror(errno));
      return 0;
    }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    job->error = "the C compiler failed on the generated code (" +
                 (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status))) +
                 ")";
    return 0;
  }
  return 1;
}

} // namespace

bool find_toolchain(Toolchain &tc, std::string &error) {
  const char *cc = getenv("CC");
  tc.compiler = cc && *cc ? cc : "cc";
  std::string here = program_folder();
  if (here.empty()) {
    error = "cannot find the folder of the teskc program";
    return false;
  }
  std::string up = here + "/..";
  for (const std::string &dir : {up + "/" TESKC_INSTALL_LIBDIR, up + "/lib/tesk", up + "/lib"}) {
    if (is_file(dir + "/libteskrt.a")) {
      tc.lib_dir = dir;
      break;
    }
  }
  for (const std::string &dir : {up + "/" TESKC_INSTALL_INCLUDEDIR, up + "/include/tesk"}) {
    if (is_file(dir + "/tesk_model.h")) {
      tc.include_dir = dir;
      break;
    }
  }
  if (tc.lib_dir.empty()) {
    error = "cannot find the model runtime libteskrt.a beside " + here;
    return false;
  }
  if (tc.include_dir.empty()) {
    error = "cannot find the model interface header tesk_model.h beside " + here;
    return false;
  }
  return true;
}

bool build_library(const Toolchain &tc, const std::string &c_file, const std::string &output, std::string &error) {
  BuildJob job{&tc, &c_file, std::string()};
  if (osport_replace_file(output.c_str(), run_compiler, &job))
    return true;
  error = !job.error.empty() ? job.error : "cannot write " + output + ": " + strerror(errno);
  return false;
}

} // namespace teskc
