/*
 * Turns generated C into a shared model library by running the system C compiler as a child
 * process. A caller fills a Toolchain with find_toolchain, then hands it to build_library for one
 * C file or to build_units for many. The command builders only assemble argument lists; start and
 * finish launch a process and collect its result. Output goes through osport_replace_file, which
 * calls back with a temporary path, so job structs carry the inputs in and the error text out.
 * build_units adds a cache of objects keyed by command and unit text.
 */
#include "build_library.h"

#include "osport.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#ifndef TESKC_INSTALL_LIBDIR
// Both install folders are relative to the parent of the program's folder, as find_toolchain joins
// them after "/..".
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
  // readlink adds no terminating null, so the string is built from the returned length.
  if (n <= 0)
    return std::string();
  std::string path(buf.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Splits on spaces alone and drops empty words, so "-g  -O1" gives two flags. Quotes have no
// meaning here, so a flag cannot contain a space.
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

// Context for run_compiler, passed as a void pointer. It borrows the toolchain and file name,
// which must outlive the osport_replace_file call.
struct BuildJob {
  const Toolchain *tc;
  const std::string *c_file;
  std::string error;
};

} // namespace

namespace {

// Flags shared by the one-step build and the unit build. Turning off floating-point contraction
// stops the compiler from fusing a multiply and an add, which would round differently.
// unit_command relies on the position of -shared, so keep the first five entries in place.
std::vector<std::string> code_flags(const Toolchain &tc) {
  std::vector<std::string> args = {tc.compiler, "-std=c11", tc.optimize, "-fPIC", "-shared", "-fvisibility=hidden",
                                   "-ffp-contract=off", "-fno-math-errno", "-w"};
  for (const std::string &f : words(TESKC_EXTRA_FLAGS))
    args.push_back(f);
  args.push_back("-I" + tc.include_dir);
  return args;
}

void add_link_flags(const Toolchain &tc, std::vector<std::string> &args) {
  // Takes in all members of the runtime archive, even those the model code never refers to. The
  // mode is switched off right after, or it would apply to later archives as well.
  args.push_back("-Wl,--whole-archive");
  args.push_back(tc.lib_dir + "/libteskrt.a");
  args.push_back("-Wl,--no-whole-archive");
  args.push_back("-L" + tc.lib_dir);
  args.push_back("-losport");
  args.push_back("-lstepio");
  args.push_back("-Wl,-rpath," + (tc.rpath.empty() ? tc.lib_dir : tc.rpath));
  // Binds the library's references to its own global symbols within itself, so that a same-named
  // symbol in the loading program does not replace them.
  args.push_back("-Wl,-Bsymbolic");
#ifndef TESKC_LINK_LOOSE
  // A model missing an entry fails to link instead of failing to load. (A
  // fuzzing build leaves the sanitizers' symbols to the program instead.)
  args.push_back("-Wl,--no-undefined");
#endif
  args.push_back("-lstdc++");
  args.push_back("-lm");
  args.push_back("-ldl");
}

} // namespace

std::vector<std::string> compiler_command(const Toolchain &tc, const std::string &c_file, const std::string &output) {
  std::vector<std::string> args = code_flags(tc);
  // "-x c" holds for all inputs after it, so "-x none" must follow the source file; otherwise the
  // runtime archive would be read as C text.
  for (const char *a : {"-o", output.c_str(), "-x", "c", c_file.c_str(), "-x", "none"})
    args.push_back(a);
  add_link_flags(tc, args);
  return args;
}

std::vector<std::string> unit_command(const Toolchain &tc, const std::string &c_file, const std::string &object) {
  std::vector<std::string> args = code_flags(tc);
  // Index 4 counts from the compiler name: compiler, -std=c11, optimize level, -fPIC, -shared.
  args.erase(args.begin() + 4); // -shared: an object, not a library
  for (const char *a : {"-c", "-o", object.c_str(), "-x", "c", c_file.c_str()})
    args.push_back(a);
  return args;
}

std::vector<std::string> link_command(const Toolchain &tc, const std::vector<std::string> &objects,
                                      const std::string &output) {
  std::vector<std::string> args = {tc.compiler, "-shared", "-fPIC"};
  // The extra flags (a sanitizing build's) bring their runtimes at the link.
  for (const std::string &f : words(TESKC_EXTRA_FLAGS))
    args.push_back(f);
  args.push_back("-o");
  args.push_back(output);
  // Objects come before the archive and libraries, because the linker resolves references from
  // left to right.
  for (const std::string &o : objects)
    args.push_back(o);
  add_link_flags(tc, args);
  return args;
}

namespace {

// Starts the compiler without a shell: every path is one argument as it is.
bool start(const Toolchain &tc, std::vector<std::string> args, pid_t &pid, std::string &error) {
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // Searches PATH when the name has no slash, which is how a plain "cc" is found. The error number
  // is the return value, not errno.
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    error = "cannot start the C compiler '" + tc.compiler + "': " + strerror(rc);
    return false;
  }
  return true;
}

bool finish(pid_t pid, std::string &error) {
  int status = 0;
  // A signal handled by this process can interrupt the wait; the child is still there then, so the
  // wait is repeated.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      error = "lost the C compiler: " + std::string(strerror(errno));
      return false;
    }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the C compiler failed on the generated code (" +
            (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            ")";
    return false;
  }
  return true;
}

// Callback for osport_replace_file: nonzero means the library was built at temp_path. On failure
// the reason is left in job->error.
int run_compiler(const char *temp_path, void *context) {
  auto *job = static_cast<BuildJob *>(context);
  pid_t pid;
  return start(*job->tc, compiler_command(*job->tc, *job->c_file, temp_path), pid, job->error) &&
         finish(pid, job->error);
}

// ---- Units and their cache -------------------------------------------------------
// 64-bit FNV-1a, twice with different bases: the cache's keys and the
// check sum its entries end with.
uint64_t fnv(const std::string &data, uint64_t h) {
  // Reading bytes as unsigned keeps values above 127 from being sign-extended, which would change
  // the hash with the platform's char type.
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// Pads to a fixed 16 digits, so 255 gives "00000000000000ff" and two joined hashes make a
// 32-character key.
std::string hex(uint64_t x) {
  char buf[20];
  snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(x));
  return buf;
}

bool read_all(const std::string &path, std::string &out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f)
    return false;
  out.clear();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so a
  // partial read is not taken as the whole file.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

struct Bytes {
  const std::string *data;
};

// Returns nonzero on success, so that it serves both as a direct call and as an
// osport_replace_file callback.
int write_bytes(const char *path, void *context) {
  const std::string &data = *static_cast<Bytes *>(context)->data;
  FILE *f = fopen(path, "wb");
  if (!f)
    return 0;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts,
  // since buffered bytes may fail to reach the disk only then.
  return fclose(f) == 0 && ok;
}

// An entry of the cache: the object, then a trailer of a mark, the
// object's length and its check sum.
const char entry_mark[8] = {'T', 'E', 'S', 'K', 'O', 'B', 'J', '1'};

std::string entry_of(const std::string &object) {
  std::string e = object;
  e.append(entry_mark, sizeof entry_mark);
  // The two numbers are stored in the machine's own byte order, and object_of reads them back the
  // same way.
  uint64_t fields[2] = {object.size(), fnv(object, 14695981039346656037ULL)};
  e.append(reinterpret_cast<const char *>(fields), sizeof fields);
  return e;
}

// The object an entry holds, or false when it is not whole.
bool object_of(const std::string &entry, std::string &object) {
  // The trailer is 8 bytes of mark and two 8-byte numbers, 24 in all. A 1024-byte entry thus holds
  // a 1000-byte object, and the stored length must say 1000. `object` is filled before the last
  // check, so it is meaningful only when the result is true.
  const size_t trailer = sizeof entry_mark + 16;
  if (entry.size() < trailer)
    return false;
  size_t n = entry.size() - trailer;
  if (memcmp(entry.data() + n, entry_mark, sizeof entry_mark) != 0)
    return false;
  uint64_t fields[2];
  memcpy(fields, entry.data() + n + sizeof entry_mark, sizeof fields);
  object.assign(entry, 0, n);
  return fields[0] == n && fields[1] == fnv(object, 14695981039346656037ULL);
}

void make_folders(const std::string &path) {
  // Creates each parent in turn: "/a/b" makes "/a", then "/a/b". Results are ignored because a
  // folder that already exists also makes mkdir fail.
  for (size_t k = 1; k <= path.size(); ++k)
    if (k == path.size() || path[k] == '/')
      mkdir(path.substr(0, k).c_str(), 0700);
}

struct UnitJob {
  std::string c_file, object, key;
  bool from_cache = false;
};

} // namespace

bool find_toolchain(Toolchain &tc, std::string &error) {
  const char *cc = getenv("CC");
  // CC is used as one program name and is not split into words; unset or empty gives "cc".
  tc.compiler = cc && *cc ? cc : "cc";
  std::string here = program_folder();
  if (here.empty()) {
    error = "cannot find the folder of the teskc program";
    return false;
  }
  std::string up = here + "/..";
  // The first folder holding the archive wins. For a program in /opt/bin the first one tried is
  // /opt/bin/../ with the install folder. The tests for a missing folder further down look for
  // empty fields, so the caller must pass lib_dir and include_dir empty.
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
  // An empty job.error means the compiler did not fail, so the trouble lay in writing the output
  // and errno describes it.
  error = !job.error.empty() ? job.error : "cannot write " + output + ": " + strerror(errno);
  return false;
}

std::string default_cache_dir() {
  const char *xdg = getenv("XDG_CACHE_HOME");
  // Relative paths are passed over, so the cache does not depend on the current folder.
  if (xdg && xdg[0] == '/')
    return std::string(xdg) + "/tesk/teskc";
  const char *home = getenv("HOME");
  if (home && home[0] == '/')
    return std::string(home) + "/.cache/tesk/teskc";
  return std::string();
}

namespace {

struct LinkJob {
  const Toolchain *tc;
  const std::vector<std::string> *objects;
  std::string error;
};

int run_linker(const char *temp_path, void *context) {
  auto *job = static_cast<LinkJob *>(context);
  pid_t pid;
  return start(*job->tc, link_command(*job->tc, *job->objects, temp_path), pid, job->error) &&
         finish(pid, job->error);
}

} // namespace

bool build_units(const Toolchain &tc, const std::vector<std::string> &units, const std::string &output,
                 UnitBuild &build, std::string &error) {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/teskc-XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated array.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    error = "cannot make a temporary folder: " + std::string(strerror(errno));
    return false;
  }
  std::string dir = name.data();
  std::vector<UnitJob> jobs(units.size());
  std::vector<std::string> objects;
  bool ok = true;
  build.compiled = build.cached = 0;
  for (size_t u = 0; u < units.size() && ok; ++u) {
    UnitJob &j = jobs[u];
    j.c_file = dir + "/unit" + std::to_string(u) + ".c";
    j.object = dir + "/unit" + std::to_string(u) + ".o";
    objects.push_back(j.object);
    // The key: the command (with the unit's own file names left out) and
    // the unit's text.
    std::string command;
    // Fixed names stand in for the real ones because the temporary folder differs on each run and
    // would change the key. Compiler, optimize level, extra flags and include folder all stay in
    // it.
    for (const std::string &a : unit_command(tc, "UNIT.c", "UNIT.o"))
      command += a + '\n';
    // The null byte marks where the command ends and the unit's text begins.
    std::string keyed = command + '\0' + units[u];
    j.key = hex(fnv(keyed, 14695981039346656037ULL)) + hex(fnv(keyed, 0x6c62272e07bb0142ULL));
    std::string entry, object;
    if (!build.cache_dir.empty() && read_all(build.cache_dir + "/" + j.key + ".o", entry) && object_of(entry, object)) {
      Bytes b{&object};
      // If the cached object cannot be copied into the temporary folder, the unit falls through
      // and is compiled like a new one.
      j.from_cache = write_bytes(j.object.c_str(), &b) != 0;
      if (j.from_cache)
        continue;
    }
    Bytes b{&units[u]};
    if (!write_bytes(j.c_file.c_str(), &b)) {
      error = "cannot write " + j.c_file + ": " + strerror(errno);
      ok = false;
    }
  }
  // The compilers run side by side, as many at once as asked; each one
  // is waited for in the order they started.
  int at_once = build.jobs > 0 ? build.jobs : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  if (at_once < 1)
    at_once = 1;
  // Pairs of process and job index in start order. Entries before `done` have been waited for, so
  // running.size() - done are under way. With three units and two at once, units 0 and 1 start,
  // and unit 2 starts after unit 0 is collected, even if unit 1 ends sooner.
  std::vector<std::pair<pid_t, size_t>> running;
  size_t next = 0, done = 0;
  while (ok && done < running.size() + (jobs.size() - next)) {
    while (next < jobs.size() && static_cast<int>(running.size() - done) < at_once) {
      // A cached unit takes no process slot; its object is already in place for the link.
      if (jobs[next].from_cache) {
        ++next;
        ++build.cached;
        continue;
      }
      pid_t pid;
      if (!start(tc, unit_command(tc, jobs[next].c_file, jobs[next].object), pid, error)) {
        ok = false;
        break;
      }
      running.push_back({pid, next++});
    }
    // Nothing is under way when the remaining units all came from the cache, so there is no
    // process to wait for.
    if (done == running.size())
      break;
    const UnitJob &j = jobs[running[done].second];
    if (!finish(running[done++].first, error)) {
      ok = false;
      break;
    }
    ++build.compiled;
    std::string object;
    if (!build.cache_dir.empty() && read_all(j.object, object)) {
      make_folders(build.cache_dir);
      std::string entry = entry_of(object);
      Bytes b{&entry};
      // A cache that cannot be written costs the next build time, no more.
      osport_replace_file((build.cache_dir + "/" + j.key + ".o").c_str(), write_bytes, &b);
    }
  }
  std::string ignored;
  // After a failure other compilers may still be writing into the folder, so they are collected
  // before it is cleaned up. Their messages are dropped to keep the error already reported.
  while (done < running.size())
    finish(running[done++].first, ignored);
  if (ok) {
    LinkJob link{&tc, &objects, std::string()};
    ok = osport_replace_file(output.c_str(), run_linker, &link) != 0;
    if (!ok)
      error = !link.error.empty() ? link.error : "cannot write " + output + ": " + strerror(errno);
  }
  // Runs on success and failure alike, after the link has read the objects. Names that were never
  // set or files never made just make unlink fail, which is ignored; rmdir needs the folder empty.
  for (const UnitJob &j : jobs) {
    unlink(j.c_file.c_str());
    unlink(j.object.c_str());
  }
  rmdir(dir.c_str());
  return ok;
}

} // namespace teskc
