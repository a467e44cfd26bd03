// The model loader: dlopen, the ordinal table, the version check and the
// binding of ordinals 2..74 into the model slots.
#include "model_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#define GUI_REMOTE_LIBRARY "libfarlink.so"
#include "binding_internal.h"
#include "binding_messages.h"

namespace {

typedef int (*version_fn)(void);
typedef int (*connect_fn)(const char *target);

const char *const kTableSymbol = "MDL_ordinal_table";
const char *const kRemotePrefix = "xlk:";
const int kRemotePrefixLength = 4;

struct Loader {
  void *handle = nullptr;       // the loaded library, or none
  connect_fn connect = nullptr;  // ordinal 1 of the remote client while remote
  TESK_MODEL_SLOTS slots = {};   // written by successful loads only
  std::string error;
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
  dlclose(s.handle);
  s.handle = nullptr;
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

// An entry must be an address inside some loaded object: a stray pointer
// would crash the viewer at its first call.
bool points_into_loaded_object(void *entry) {
  Dl_info info;
  return dladdr(entry, &info) != 0 && info.dli_fbase != nullptr;
}

// Checks entries first..last of the table: present and inside a loaded
// object. Sets the error and returns false at the first bad one.
bool check_entries(const char *path, void *const *table, int first, int last) {
  for (int ord = first; ord <= last; ++ord) {
    if (!table[ord]) {
      set_error(path, MSG_LIB_MISSING_ORDINAL, ord);
      return false;
    }
    if (!points_into_loaded_object(table[ord])) {
      set_error(path, MSG_LIB_STRAY_ORDINAL, ord);
      return false;
    }
  }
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

// The table of an opened library, checked for presence and size; null
// with the error set when it cannot be used.
void *const *find_table(const char *path, void *lib) {
  void *sym = dlsym(lib, kTableSymbol);
  if (!sym) {
    set_error(path, MSG_LIB_NO_TABLE);
    return nullptr;
  }
  long entries = table_entries(sym);
  if (entries >= 0 && entries <= GUI_LAST_BOUND_ORDINAL) {
    set_error(path, MSG_LIB_SHORT_TABLE, static_cast<int>(entries), GUI_LAST_BOUND_ORDINAL + 1);
    return nullptr;
  }
  return static_cast<void *const *>(sym);
}

// The name handed to dlopen for a local model. A name without a "/" would
// be looked up along the library search path instead of taken as the file
// in the current folder, and could load another library of that name.
std::string local_file(const char *path) {
  return strchr(path, '/') ? std::string(path) : std::string("./") + path;
}

// True when `path` names the library that is loaded now: opening it again
// would only hand back the same, still initialised copy.
bool is_loaded_library(const char *path) {
  Loader &s = loader();
  if (!s.handle) return false;
  void *probe = dlopen(local_file(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!probe) return false;
  dlclose(probe);
  return probe == s.handle;
}

void *open_local(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0) {
    if (errno == ENOENT)
      set_error(path, MSG_LIB_NOT_FOUND);
    else
      set_error(path, MSG_LIB_UNREADABLE, strerror(errno));
    return nullptr;
  }
  std::string file = local_file(path);
  void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) set_error(path, MSG_LIB_NOT_SHARED, dl_reason(file.c_str()).c_str());
  return lib;
}

// Binds a local model library; returns it, or null with the error set.
void *load_local(const char *path, TESK_MODEL_SLOTS *slots) {
  void *lib = open_local(path);
  if (!lib) return nullptr;
  void *const *table = find_table(path, lib);
  if (!table || !check_entries(path, table, 1, 1)) {
    dlclose(lib);
    return nullptr;
  }
  // The version function is called once and not kept.
  int version = reinterpret_cast<version_fn>(table[1])();
  if (version < MDL_INTERFACE_VERSION) {
    set_error(path, MSG_LIB_OLD_VERSION, version);
    dlclose(lib);
    return nullptr;
  }
  if (!check_entries(path, table, 2, GUI_LAST_BOUND_ORDINAL)) {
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
  void *const *table = find_table(GUI_REMOTE_LIBRARY, lib);
  if (!table || !check_entries(GUI_REMOTE_LIBRARY, table, 1, 1)) {
    dlclose(lib);
    return nullptr;
  }
  connect_fn fn = reinterpret_cast<connect_fn>(table[1]);
  if (!fn(target)) {
    // The client is told to drop what a half-made connection left.
    set_error(path, MSG_REMOTE_CONNECT, target);
    discard(lib, fn);
    return nullptr;
  }
  if (!check_entries(GUI_REMOTE_LIBRARY, table, 2, GUI_LAST_BOUND_ORDINAL)) {
    discard(lib, fn);
    return nullptr;
  }
  bind_slots(table, slots);
  *connect = fn;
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
  // The current model stays until the new one is bound, unless the new one
  // is the same library: a reload needs a fresh copy, and the remote client
  // holds one connection at a time.
  if ((remote && s.connect) || (!remote && is_loaded_library(path))) unload();

  TESK_MODEL_SLOTS slots = {};
  connect_fn connect = nullptr;
  void *lib = remote ? load_remote(path, path + kRemotePrefixLength, &slots, &connect)
                     : load_local(path, &slots);
  if (!lib) return 0;
  unload();
  s.handle = lib;
  s.connect = connect;
  s.slots = slots;
  return 1;
}

int gui_model_library_loaded(void) { return loader().handle != nullptr; }

int gui_model_is_remote(void) { return loader().connect != nullptr; }

const char *gui_model_load_error(void) { return loader().error.c_str(); }

const TESK_MODEL_SLOTS *gui_model_slots(void) { return &loader().slots; }
