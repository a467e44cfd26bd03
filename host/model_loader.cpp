// The model loader: dlopen, the ordinal table, the version check and the
// binding of ordinals 2..74 into the model slots.
#include "model_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <elf.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#define GUI_REMOTE_LIBRARY "libfarlink.so"
#include "binding_internal.h"
#include "binding_messages.h"
#include "fmu_adapter.h"
#include "library_check.h"
#include "model_probe.h"

namespace {

typedef int (*version_fn)(void);
typedef int (*connect_fn)(const char *target);

const char *const kTableSymbol = "MDL_ordinal_table";
const char *const kRemotePrefix = "xlk:";
const int kRemotePrefixLength = 4;
const int kProbeTimeoutMs = 5000;
const char *const kProbeWord = "--probe-model";
const int kProbeReasonFd = 3;  // where the helper writes why it refused
// An FMU is unpacked on its first load, in the helper: that may take longer
// than binding a library.
const int kFmuProbeTimeoutMs = 60000;
const char *const kFmuSuffix = ".fmu";

// Which file a library was loaded from.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId &o) const { return device == o.device && inode == o.inode; }
};

struct Loader {
  void *handle = nullptr;       // the loaded library, or none
  connect_fn connect = nullptr;  // ordinal 1 of the remote client while remote
  tesk_fmu_open_fn fmu = nullptr;  // ordinal 1 of the FMU adapter while an FMU is open
  FileId file;                   // the file of a local library
  std::string file_name;         // and the name the system loader knows it by
  TESK_MODEL_SLOTS slots = {};   // written by successful loads only
  std::string error;
  std::string probe_program;     // started to try a load first; empty: none
  int probe_timeout_ms = kProbeTimeoutMs;
};

Loader &loader() {
  static Loader state;
  return state;
}

void set_error(const char *path, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

void set_error(const char *path, const char *fmt, ...) {
  char reason[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(reason, sizeof reason, fmt, args);
  va_end(args);
  loader().error = std::string(path) + ": " + reason;
}

// dlerror() usually repeats the file name in front of its reason; the
// messages put the name first themselves.
std::string dl_reason(const char *path) {
  const char *text = dlerror();
  std::string reason = text ? text : "unknown error";
  std::string prefix = std::string(path) + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
  return reason;
}

void unload() {
  Loader &s = loader();
  if (!s.handle) return;
  if (s.connect) {
    s.connect(nullptr);
    s.connect = nullptr;
  }
  if (s.fmu) {
    s.fmu(nullptr, nullptr, 0);
    s.fmu = nullptr;
  }
  dlclose(s.handle);
  s.handle = nullptr;
  // Nothing may call into the unmapped library.
  s.slots = TESK_MODEL_SLOTS{};
}

// Closes a library that failed to bind; a remote client that connected is
// disconnected first.
void discard(void *lib, connect_fn connected) {
  if (connected) connected(nullptr);
  dlclose(lib);
}

// Number of entries of the table symbol as the library's symbol table
// states it, or -1 when its size is not recorded.
long table_entries(void *table) {
  Dl_info info;
  const ElfW(Sym) *sym = nullptr;
  if (!dladdr1(table, &info, reinterpret_cast<void **>(const_cast<ElfW(Sym) **>(&sym)), RTLD_DL_SYMENT) || !sym ||
      sym->st_size == 0)
    return -1;
  return static_cast<long>(sym->st_size / sizeof(void *));
}

// An entry must be the address of a function of the library itself: a
// stray pointer, data or another library's code would crash the viewer at
// its first call or run code the model never meant.
bool check_entry(const char *path, const binding::LibraryImage &image, void *entry, int ord) {
  Dl_info info;
  if (!entry) {
    set_error(path, MSG_LIB_MISSING_ORDINAL, ord);
  } else if (image.holds_code(entry)) {
    return true;
  } else if (image.holds(entry, 1)) {
    set_error(path, MSG_LIB_DATA_ORDINAL, ord);
  } else if (dladdr(entry, &info) != 0 && info.dli_fbase != nullptr) {
    set_error(path, MSG_LIB_FOREIGN_ORDINAL, ord);
  } else {
    set_error(path, MSG_LIB_STRAY_ORDINAL, ord);
  }
  return false;
}

// Checks entries first..last of the table; sets the error and returns
// false at the first bad one.
bool check_entries(const char *path, const binding::LibraryImage &image, void *const *table, int first, int last) {
  for (int ord = first; ord <= last; ++ord)
    if (!check_entry(path, image, table[ord], ord)) return false;
  return true;
}

// The slot list must be exactly the ordinals 2..74, in order.
constexpr int kSlotOrdinals[] = {
#define GUI_SLOT_ORDINAL(fn) MDL_ORD_##fn,
    GUI_MODEL_SLOT_LIST(GUI_SLOT_ORDINAL)
#undef GUI_SLOT_ORDINAL
};
constexpr bool slots_are_ordinals_2_to_74() {
  for (int i = 0; i < static_cast<int>(sizeof kSlotOrdinals / sizeof kSlotOrdinals[0]); ++i)
    if (kSlotOrdinals[i] != i + 2) return false;
  return sizeof kSlotOrdinals / sizeof kSlotOrdinals[0] == GUI_LAST_BOUND_ORDINAL - 1;
}
static_assert(slots_are_ordinals_2_to_74(), "the model slots are ordinals 2 to 74 in order");

void bind_slots(void *const *table, TESK_MODEL_SLOTS *slots) {
#define GUI_BIND_SLOT(fn) slots->fn = reinterpret_cast<decltype(slots->fn)>(table[MDL_ORD_##fn]);
  GUI_MODEL_SLOT_LIST(GUI_BIND_SLOT)
#undef GUI_BIND_SLOT
}

// The table of an opened library: its own data, of a recorded size large
// enough for every bound ordinal. Null with the error set when it cannot
// be used; an entry read past the table's end would be whatever follows.
void *const *find_table(const char *path, void *lib, const binding::LibraryImage &image) {
  void *sym = dlsym(lib, kTableSymbol);
  if (!sym) {
    set_error(path, MSG_LIB_NO_TABLE);
    return nullptr;
  }
  long entries = table_entries(sym);
  if (entries < 0) {
    set_error(path, MSG_LIB_TABLE_NO_SIZE);
    return nullptr;
  }
  if (entries <= GUI_LAST_BOUND_ORDINAL) {
    set_error(path, MSG_LIB_SHORT_TABLE, static_cast<int>(entries), GUI_LAST_BOUND_ORDINAL + 1);
    return nullptr;
  }
  if (!image.holds(sym, (GUI_LAST_BOUND_ORDINAL + 1) * sizeof(void *))) {
    set_error(path, MSG_LIB_TABLE_OUTSIDE);
    return nullptr;
  }
  return static_cast<void *const *>(sym);
}

// Checks the table and ordinal 1 of an opened library; false with the
// error set (and the library closed) when it cannot be used. `image`
// receives the library's segments.
bool check_opened(const char *path, void *lib, binding::LibraryImage *image, void *const **table_out) {
  *image = binding::LibraryImage(lib);
  void *const *table = nullptr;
  if (!image->found())
    set_error(path, MSG_LIB_NO_IMAGE);
  else
    table = find_table(path, lib, *image);
  if (!table || !check_entries(path, *image, table, 1, 1)) {
    dlclose(lib);
    return false;
  }
  *table_out = table;
  return true;
}

// The name handed to dlopen for a local model: the file a symbolic link
// ends at, so that a model that finds its libraries beside itself
// ($ORIGIN) finds them when opened through a link (as a sweep's results
// folder links its model). A name without a "/" would be looked up along
// the library search path instead of taken as the file in the current
// folder, and could load another library of that name.
std::string local_file(const char *path) {
  char real[PATH_MAX];
  if (realpath(path, real)) return real;
  return strchr(path, '/') ? std::string(path) : std::string("./") + path;
}

// Every model library needs the runtime's shared libraries (osport and
// stepio) and looks for them along its own search path, which holds only
// for the folder it was built in: a model copied elsewhere would not load.
// The host has osport loaded already; stepio is opened once from the same
// folder, globally, so that every model finds both by name the same way,
// wherever its file lies and whatever search path it carries.
void make_runtime_resident() {
  static bool done = false;
  if (done) return;
  done = true;
  void *osport = dlopen("libosport.so", RTLD_NOW | RTLD_NOLOAD);
  if (!osport) return;
  struct link_map *map = nullptr;
  std::string folder;
  if (dlinfo(osport, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && strchr(map->l_name, '/')) {
    folder = map->l_name;
    folder.resize(folder.rfind('/'));
  }
  dlclose(osport);
  if (folder.empty() || dlopen("libstepio.so", RTLD_NOW | RTLD_NOLOAD)) return;
  // Kept for the life of the process, like the host's own libraries.
  dlopen((folder + "/libstepio.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
}

// Opens the library file `file` (a name from local_file) as it is on disk
// now. The system loader hands back a library it holds already under the
// same name, whatever file is there now: a model rebuilt in place is a new
// file under the old name. While a library of that name is still loaded
// (the model was closed, but another handle keeps it), the file is opened
// through a link of its own beside it, removed again at once, so that the
// library's folder ($ORIGIN) stays the one it was built for. Null with
// the error set.
void *open_fresh(const char *path, const std::string &file) {
  void *resident = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!resident) {
    void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) set_error(path, MSG_LIB_NOT_SHARED, dl_reason(file.c_str()).c_str());
    return lib;
  }
  dlclose(resident);
  static unsigned serial = 0;
  size_t slash = file.rfind('/');
  std::string stem = file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".load-" +
                     std::to_string(static_cast<long>(getpid())) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string alias = stem + std::to_string(++serial);
    if (link(file.c_str(), alias.c_str()) != 0) {
      if (errno == EEXIST) continue;
      set_error(path, MSG_LIB_STILL_LOADED, strerror(errno));
      return nullptr;
    }
    void *lib = dlopen(alias.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::string reason = lib ? std::string() : dl_reason(alias.c_str());
    unlink(alias.c_str());
    if (!lib) set_error(path, MSG_LIB_NOT_SHARED, reason.c_str());
    return lib;
  }
  set_error(path, MSG_LIB_STILL_LOADED, strerror(EEXIST));
  return nullptr;
}

// Checks the file before the system loader sees it; false with the error
// set. The file's identity goes to *id.
bool check_local_file(const char *path, FileId *id) {
  struct stat st;
  if (stat(path, &st) != 0 && errno == ENOENT) {
    set_error(path, MSG_LIB_NOT_FOUND);
    return false;
  }
  std::string why;
  if (!binding::check_library_file(path, &why, &id->device, &id->inode)) {
    set_error(path, MSG_LIB_NOT_SHARED, why.c_str());
    return false;
  }
  return true;
}

// Binds a local model library whose file passed check_local_file; returns
// it, or null with the error set. With a probe program the load is tried
// in a helper process first.
void *load_local(const char *path, TESK_MODEL_SLOTS *slots, bool probe) {
  Loader &s = loader();
  if (probe && !s.probe_program.empty()) {
    std::string why;
    if (!binding::probe_model_library(s.probe_program.c_str(), path, s.probe_timeout_ms, &why)) {
      set_error(path, "%s", why.c_str());
      return nullptr;
    }
  }
  make_runtime_resident();
  void *lib = open_fresh(path, local_file(path));
  if (!lib) return nullptr;
  void *const *table = nullptr;
  binding::LibraryImage image(nullptr);
  if (!check_opened(path, lib, &image, &table)) return nullptr;
  // The version function is called once and not kept.
  int version = reinterpret_cast<version_fn>(table[1])();
  if (version < MDL_INTERFACE_VERSION) {
    set_error(path, MSG_LIB_OLD_VERSION, version);
    dlclose(lib);
    return nullptr;
  }
  if (!check_entries(path, image, table, 2, GUI_LAST_BOUND_ORDINAL)) {
    dlclose(lib);
    return nullptr;
  }
  bind_slots(table, slots);
  return lib;
}

// Binds the remote client and connects it to `target`; returns the
// library, or null with the error set (disconnected and closed again).
void *load_remote(const char *path, const char *target, TESK_MODEL_SLOTS *slots, connect_fn *connect) {
  void *lib = dlopen(GUI_REMOTE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    set_error(path, MSG_REMOTE_NOT_FOUND, dl_reason(GUI_REMOTE_LIBRARY).c_str());
    return nullptr;
  }
  void *const *table = nullptr;
  binding::LibraryImage image(nullptr);
  if (!check_opened(GUI_REMOTE_LIBRARY, lib, &image, &table)) return nullptr;
  connect_fn fn = reinterpret_cast<connect_fn>(table[1]);
  if (!fn(target)) {
    // The client is told to drop what a half-made connection left.
    set_error(path, MSG_REMOTE_CONNECT, target);
    discard(lib, fn);
    return nullptr;
  }
  if (!check_entries(GUI_REMOTE_LIBRARY, image, table, 2, GUI_LAST_BOUND_ORDINAL)) {
    discard(lib, fn);
    return nullptr;
  }
  bind_slots(table, slots);
  *connect = fn;
  return lib;
}

// A path that names an FMU (a file ending in ".fmu", any letter case),
// which the FMU adapter presents as a model.
bool is_fmu_path(const char *path) {
  size_t n = strlen(path), k = strlen(kFmuSuffix);
  return n > k && strcasecmp(path + n - k, kFmuSuffix) == 0;
}

// The FMU adapter: through the library path of the program (its run path),
// else where the program or library holding this code has its libraries
// (../lib, ../lib/tesk), for a caller whose run path the system loader
// does not apply (a sanitizer's dlopen, a scripting language's module).
void *open_fmu_adapter() {
  void *lib = dlopen(TESK_FMU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (lib) return lib;
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&gui_load_model_library), &info) || !info.dli_fname) return nullptr;
  char real[PATH_MAX];
  if (!realpath(info.dli_fname, real)) return nullptr;
  std::string dir = real;
  dir.erase(dir.rfind('/'));
  for (const char *beside : {"/../lib/", "/../lib/tesk/", "/"}) {
    std::string file = dir + beside + TESK_FMU_LIBRARY;
    if (access(file.c_str(), R_OK) == 0 && (lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))) return lib;
  }
  // The reason the caller reports is the first attempt's.
  dlopen(TESK_FMU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return nullptr;
}

// Binds the FMU adapter and opens the FMU at `path` in it; returns the
// adapter, or null with the error set (the FMU closed and the adapter
// closed again). With a probe program the open is tried in a helper
// process first: an FMU's binary is code that may crash as it loads.
void *load_fmu(const char *path, TESK_MODEL_SLOTS *slots, tesk_fmu_open_fn *open_out, bool probe) {
  Loader &s = loader();
  struct stat st;
  if (stat(path, &st) != 0) {
    set_error(path, errno == ENOENT ? MSG_LIB_NOT_FOUND : MSG_LIB_UNREADABLE, strerror(errno));
    return nullptr;
  }
  if (probe && !s.probe_program.empty()) {
    std::string why;
    int timeout = s.probe_timeout_ms > kFmuProbeTimeoutMs ? s.probe_timeout_ms : kFmuProbeTimeoutMs;
    if (!binding::probe_model_library(s.probe_program.c_str(), path, timeout, &why)) {
      set_error(path, "%s", why.c_str());
      return nullptr;
    }
  }
  void *lib = open_fmu_adapter();
  if (!lib) {
    set_error(path, MSG_FMU_ADAPTER_NOT_FOUND, dl_reason(TESK_FMU_LIBRARY).c_str());
    return nullptr;
  }
  void *const *table = nullptr;
  binding::LibraryImage image(nullptr);
  if (!check_opened(TESK_FMU_LIBRARY, lib, &image, &table)) return nullptr;
  tesk_fmu_open_fn open = reinterpret_cast<tesk_fmu_open_fn>(table[1]);
  char why[1024] = "";
  if (!open(path, why, sizeof why)) {
    set_error(path, "%s", why[0] ? why : MSG_FMU_REFUSED);
    open(nullptr, nullptr, 0);
    dlclose(lib);
    return nullptr;
  }
  if (!check_entries(TESK_FMU_LIBRARY, image, table, 2, GUI_LAST_BOUND_ORDINAL)) {
    open(nullptr, nullptr, 0);
    dlclose(lib);
    return nullptr;
  }
  bind_slots(table, slots);
  *open_out = open;
  return lib;
}

}  // namespace

int gui_load_model_library(const char *path) {
  Loader &s = loader();
  s.error.clear();
  if (binding::model_held()) {
    set_error(path ? path : "model", MSG_RUN_IN_PROGRESS);
    return 0;
  }
  if (!path) {
    unload();
    return 1;
  }
  bool remote = strncasecmp(path, kRemotePrefix, kRemotePrefixLength) == 0;
  if (!remote && is_fmu_path(path)) {
    // The FMU adapter holds one FMU at a time: the one open goes first.
    if (s.fmu) unload();
    TESK_MODEL_SLOTS slots = {};
    tesk_fmu_open_fn open = nullptr;
    void *lib = load_fmu(path, &slots, &open, true);
    if (!lib) return 0;
    unload();
    s.handle = lib;
    s.fmu = open;
    s.file = FileId();
    s.file_name.clear();
    s.slots = slots;
    return 1;
  }
  FileId file;
  if (!remote && !check_local_file(path, &file)) return 0;
  std::string file_name = remote ? std::string() : local_file(path);
  // The current model stays until the new one is bound, unless the new one
  // is the same library: a reload needs a fresh copy (opening the same
  // file or name again would hand back the loaded, initialised one, with
  // the old code when the file was rebuilt), and the remote client holds
  // one connection at a time.
  bool same_file = s.handle && !s.connect && !s.fmu && !remote && (file == s.file || file_name == s.file_name);
  if ((remote && s.connect) || same_file) unload();

  TESK_MODEL_SLOTS slots = {};
  connect_fn connect = nullptr;
  void *lib = remote ? load_remote(path, path + kRemotePrefixLength, &slots, &connect)
                     : load_local(path, &slots, true);
  if (!lib) return 0;
  unload();
  s.handle = lib;
  s.connect = connect;
  s.file = file;
  s.file_name = file_name;
  s.slots = slots;
  return 1;
}

int gui_model_probe_main(int argc, char **argv) {
  Loader &s = loader();
  if (argc < 3 || strcmp(argv[1], kProbeWord) != 0) {
    // Not the helper: the program becomes its own helper.
    if (s.probe_program.empty()) s.probe_program = "/proc/self/exe";
    return -1;
  }
  // The helper: every check the viewer makes, the load and the version
  // call, then out. The reason of a refusal goes to the parent, without
  // the path the parent puts in front itself.
  const char *path = argv[2];
  TESK_MODEL_SLOTS slots = {};
  FileId file;
  tesk_fmu_open_fn open = nullptr;
  void *lib = is_fmu_path(path)              ? load_fmu(path, &slots, &open, false)
              : check_local_file(path, &file) ? load_local(path, &slots, false)
                                              : nullptr;
  if (lib) {
    if (open) open(nullptr, nullptr, 0);
    dlclose(lib);
    return 0;
  }
  std::string reason = s.error;
  std::string prefix = std::string(path) + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
  ssize_t written = write(kProbeReasonFd, reason.data(), reason.size());
  (void)written;
  return 1;
}

void gui_set_model_probe(const char *program, int timeout_ms) {
  Loader &s = loader();
  s.probe_program = program ? program : "";
  s.probe_timeout_ms = timeout_ms > 0 ? timeout_ms : kProbeTimeoutMs;
}

void binding::unload_model_library() { unload(); }

int gui_model_library_loaded(void) { return loader().handle != nullptr; }

int gui_model_is_remote(void) { return loader().connect != nullptr; }

int gui_model_is_fmu(void) { return loader().fmu != nullptr; }

const char *gui_model_load_error(void) { return loader().error.c_str(); }

const TESK_MODEL_SLOTS *gui_model_slots(void) { return &loader().slots; }
