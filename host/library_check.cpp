// Checks of a model library's file before the system loader maps it, and
// of its mapped segments after. The system loader trusts the headers of
// what it maps: a segment that reaches past the end of the file faults on
// first touch (SIGBUS), a dynamic entry that points outside the image is
// followed blindly, and a FIFO blocks the open for good. Everything it
// would follow is checked here against the file's size first.
#include "library_check.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace binding {

namespace {

#if defined(__x86_64__)
const int kMachine = EM_X86_64;
#elif defined(__aarch64__)
const int kMachine = EM_AARCH64;
#elif defined(__i386__)
const int kMachine = EM_386;
#elif defined(__riscv)
const int kMachine = EM_RISCV;
#elif defined(__powerpc64__)
const int kMachine = EM_PPC64;
#else
const int kMachine = -1;  // the machine field is not checked
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const unsigned char kByteOrder = ELFDATA2LSB;
#else
const unsigned char kByteOrder = ELFDATA2MSB;
#endif

#if __SIZEOF_POINTER__ == 8
// ElfW picks the 32-bit or 64-bit header structures by the width of this build, so a file of the
// other class would be read through the wrong layout; check_header compares this constant first.
const unsigned char kClass = ELFCLASS64;
#else
const unsigned char kClass = ELFCLASS32;
#endif

// The dynamic section and the string table are read whole; no real
// library comes near these sizes.
const uint64_t kMaxDynamicBytes = 1 << 20;
// Both limits are tested before a buffer is allocated, because the sizes come from the file and a
// damaged one could ask for gigabytes.
const uint64_t kMaxStringBytes = 64 << 20;

// Where the bytes come from: an open file or an image in memory.
struct Source {
  // When data is set it is the source and fd is not used.
  int fd = -1;
  const unsigned char *data = nullptr;
  uint64_t size = 0;

  // All or nothing: true means the full count was copied. The offset is compared first so that
  // size - offset cannot wrap. With size 100, offset 90 and count 20, 20 is more than the 10 bytes
  // left and the read is refused.
  bool read(uint64_t offset, void *out, uint64_t count) const {
    if (offset > size || count > size - offset) return false;
    if (data) {
      memcpy(out, data + offset, count);
      return true;
    }
    unsigned char *p = static_cast<unsigned char *>(out);
    while (count > 0) {
      // pread takes an explicit offset, so the reads do not depend on the descriptor's position
      // and may come in any order.
      ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      // A return of 0 means the file has become shorter than the size taken earlier; without this
      // exit the loop would never end.
      if (n <= 0) return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      count -= static_cast<uint64_t>(n);
    }
    return true;
  }
};

// [offset, offset + count) lies inside [0, size), without overflow.
bool inside(uint64_t offset, uint64_t count, uint64_t size) { return offset <= size && count <= size - offset; }

bool fail(std::string *why, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Returns false in every case so that a check can set the reason and leave in one statement. The
// text is cut at 255 characters, and why must not be null.
bool fail(std::string *why, const char *fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  *why = text;
  return false;
}

// Holds only a reference to the source, which must outlive it. The lookups find nothing until
// check_segments has filled loads.
struct Image {
  const Source &src;
  std::vector<ElfW(Phdr)> loads;

  // The load segment whose file-backed part holds [vaddr, vaddr + count).
  const ElfW(Phdr) *file_backed(uint64_t vaddr, uint64_t count) const {
    // The comparison with p_vaddr has to come before the subtraction, which is unsigned and would
    // wrap for an address below the segment.
    for (const ElfW(Phdr) &p : loads)
      if (vaddr >= p.p_vaddr && inside(vaddr - p.p_vaddr, count, p.p_filesz)) return &p;
    return nullptr;
  }
  // The load segment whose memory holds [vaddr, vaddr + count).
  const ElfW(Phdr) *mapped(uint64_t vaddr, uint64_t count) const {
    // The memory size may exceed the file size, the rest being zero-filled, so an address can be
    // mapped here and still have no bytes in the file.
    for (const ElfW(Phdr) &p : loads)
      if (vaddr >= p.p_vaddr && inside(vaddr - p.p_vaddr, count, p.p_memsz)) return &p;
    return nullptr;
  }
  // Meaningful only for a segment returned by file_backed for the same address. With p_offset
  // 0x1000 and p_vaddr 0x3000, address 0x3200 lies at file offset 0x1200.
  uint64_t file_offset(const ElfW(Phdr) &load, uint64_t vaddr) const { return load.p_offset + (vaddr - load.p_vaddr); }
};

bool check_header(const Source &src, ElfW(Ehdr) *eh, std::string *why) {
  // The identification bytes have the same layout in every ELF file, so they are read alone and
  // settle class and byte order before any wider field is interpreted.
  unsigned char ident[EI_NIDENT];
  if (!src.read(0, ident, sizeof ident) || memcmp(ident, ELFMAG, SELFMAG) != 0)
    return fail(why, "not an ELF file");
  if (ident[EI_CLASS] != kClass || ident[EI_DATA] != kByteOrder) return fail(why, "built for another kind of machine");
  if (!src.read(0, eh, sizeof *eh)) return fail(why, "cut short inside its ELF header");
  if (ident[EI_VERSION] != EV_CURRENT || eh->e_version != EV_CURRENT) return fail(why, "unknown ELF version");
  if (kMachine >= 0 && eh->e_machine != kMachine) return fail(why, "built for another kind of machine");
  if (eh->e_type != ET_DYN) return fail(why, "not a shared object");
  // PN_XNUM says that the real count is stored elsewhere, in the first section header; such files
  // are refused rather than followed there.
  if (eh->e_phnum == 0 || eh->e_phnum == PN_XNUM) return fail(why, "no program headers");
  if (eh->e_phentsize != sizeof(ElfW(Phdr))) return fail(why, "program headers of the wrong size");
  // e_phnum is a 16-bit field, so the product is far from overflowing 64 bits.
  if (!inside(eh->e_phoff, uint64_t(eh->e_phnum) * eh->e_phentsize, src.size))
    return fail(why, "cut short: its program headers lie beyond the end of the file");
  return true;
}

// Works in two passes: the first collects the load segments, the second tests the other headers
// against them. They cannot be merged, since a header may stand in the table before the load
// segment that covers it.
bool check_segments(const ElfW(Ehdr) &eh, Image *img, std::vector<ElfW(Phdr)> *all, std::string *why) {
  const Source &src = img->src;
  all->resize(eh.e_phnum);
  if (!src.read(eh.e_phoff, all->data(), uint64_t(eh.e_phnum) * sizeof(ElfW(Phdr))))
    return fail(why, "cut short: its program headers cannot be read");
  for (int i = 0; i < eh.e_phnum; ++i) {
    const ElfW(Phdr) &p = (*all)[i];
    if (p.p_type != PT_LOAD) continue;
    if (!inside(p.p_offset, p.p_filesz, src.size))
      return fail(why, "cut short: segment %d ends at byte %llu, the file has %llu", i,
                  static_cast<unsigned long long>(p.p_offset + p.p_filesz), static_cast<unsigned long long>(src.size));
    // The second test catches an end address that wraps around to below the start.
    if (p.p_filesz > p.p_memsz || p.p_vaddr + p.p_memsz < p.p_vaddr) return fail(why, "segment %d is malformed", i);
    img->loads.push_back(p);
  }
  if (img->loads.empty()) return fail(why, "no loadable segments");
  // What the loader reads through the other headers (dynamic section,
  // notes, thread-local data, the read-only-after-relocation range) must
  // lie in what the load segments map.
  int dynamic = 0;
  for (int i = 0; i < eh.e_phnum; ++i) {
    const ElfW(Phdr) &p = (*all)[i];
    // The stack header only carries permission flags and a null header is ignored, so neither
    // describes a range to check.
    if (p.p_type == PT_LOAD || p.p_type == PT_GNU_STACK || p.p_type == PT_NULL) continue;
    if (p.p_filesz > 0 && !inside(p.p_offset, p.p_filesz, src.size))
      return fail(why, "cut short: segment %d lies beyond the end of the file", i);
    // The memory size of thread-local data includes a zero-filled part that is created for each
    // thread and takes no room in the image, so only the initial bytes count.
    uint64_t extent = p.p_type == PT_TLS ? p.p_filesz : p.p_memsz;
    // The contents of these types are read as data and must have bytes in the file; for the
    // others, being mapped is enough.
    bool in_file = p.p_type == PT_DYNAMIC || p.p_type == PT_NOTE || p.p_type == PT_TLS || p.p_type == PT_INTERP;
    if (extent > 0 && !(in_file ? img->file_backed(p.p_vaddr, extent) : img->mapped(p.p_vaddr, extent)))
      return fail(why, "segment %d lies outside the loaded image", i);
    if (p.p_type == PT_DYNAMIC) ++dynamic;
  }
  // check_source relies on there being exactly one, as it checks the first it meets and returns.
  if (dynamic != 1) return fail(why, dynamic ? "more than one dynamic section" : "no dynamic section");
  return true;
}

// The entries of the dynamic section that the loader follows: tables it
// reads, arrays of functions it calls and names it looks up.
bool check_dynamic(const Image &img, const ElfW(Phdr) &dyn_header, std::string *why) {
  uint64_t bytes = dyn_header.p_filesz;
  if (bytes > kMaxDynamicBytes || bytes < sizeof(ElfW(Dyn))) return fail(why, "malformed dynamic section");
  const ElfW(Phdr) *load = img.file_backed(dyn_header.p_vaddr, bytes);
  // The division drops an incomplete last entry: with 16-byte entries, 40 bytes give 2. The size
  // test above guarantees at least one.
  std::vector<ElfW(Dyn)> dyn(bytes / sizeof(ElfW(Dyn)));
  if (!load || !img.src.read(img.file_offset(*load, dyn_header.p_vaddr), dyn.data(), dyn.size() * sizeof(ElfW(Dyn))))
    return fail(why, "cut short: its dynamic section cannot be read");

  struct Table {
    // A size_tag of -1 marks a table whose length is not given by a dynamic entry.
    int64_t address_tag, size_tag;
    uint64_t address = 0, size = 0;
    bool has_address = false, has_size = false;
  } tables[] = {
      {DT_STRTAB, DT_STRSZ},        {DT_SYMTAB, -1},           {DT_HASH, -1},
      {DT_GNU_HASH, -1},            {DT_RELA, DT_RELASZ},      {DT_REL, DT_RELSZ},
      {DT_JMPREL, DT_PLTRELSZ},     {DT_INIT, -1},             {DT_FINI, -1},
      {DT_INIT_ARRAY, DT_INIT_ARRAYSZ}, {DT_FINI_ARRAY, DT_FINI_ARRAYSZ}, {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ},
      {DT_VERSYM, -1},              {DT_VERDEF, -1},           {DT_VERNEED, -1},
#ifdef DT_RELR
      {DT_RELR, DT_RELRSZ},
#endif
  };
  std::vector<uint64_t> names;  // string-table offsets of DT_NEEDED and the like
  bool ended = false;
  for (const ElfW(Dyn) &d : dyn) {
    // The loader stops at this entry, so whatever follows is padding and is not examined.
    if (d.d_tag == DT_NULL) {
      ended = true;
      break;
    }
    if (d.d_tag == DT_NEEDED || d.d_tag == DT_SONAME || d.d_tag == DT_RPATH || d.d_tag == DT_RUNPATH)
      names.push_back(d.d_un.d_val);
    if (d.d_tag == DT_SYMENT && d.d_un.d_val != sizeof(ElfW(Sym))) return fail(why, "symbols of the wrong size");
    if (d.d_tag == DT_RELAENT && d.d_un.d_val != sizeof(ElfW(Rela))) return fail(why, "relocations of the wrong size");
    // If a tag occurs twice, the later value replaces the earlier one and is the one checked.
    for (Table &t : tables) {
      if (d.d_tag == t.address_tag) {
        t.address = d.d_un.d_ptr;
        t.has_address = true;
      } else if (d.d_tag == t.size_tag) {
        t.size = d.d_un.d_val;
        t.has_size = true;
      }
    }
  }
  // Without a terminating entry the loader would walk on past the section.
  if (!ended) return fail(why, "its dynamic section has no end");
  for (const Table &t : tables) {
    if (!t.has_address) continue;
    // Where no size is known, only the first byte of the table is required to lie in the file. A
    // stated size of 0 skips the address test, since nothing is read.
    uint64_t extent = t.has_size ? t.size : 1;
    if (extent > 0 && !img.file_backed(t.address, extent))
      return fail(why, "dynamic entry %lld points outside the library", static_cast<long long>(t.address_tag));
  }
  // The rows are picked by position: the string table must stay first in the list above and the
  // symbol table second.
  const Table &str = tables[0];
  if (!str.has_address || !tables[1].has_address) return fail(why, "no dynamic symbol table");
  if (!str.has_size || str.size == 0 || str.size > kMaxStringBytes) return fail(why, "malformed dynamic string table");
  if (names.empty()) return true;
  std::vector<char> strings(str.size);
  const ElfW(Phdr) *str_load = img.file_backed(str.address, str.size);
  if (!str_load || !img.src.read(img.file_offset(*str_load, str.address), strings.data(), str.size))
    return fail(why, "cut short: its dynamic string table cannot be read");
  // Each name must start inside the table and also end there. In a table of 10 bytes, offset 10 is
  // refused, and offset 8 needs a zero at byte 8 or 9. Testing the offset first keeps the
  // remaining length from wrapping.
  for (uint64_t offset : names)
    if (offset >= str.size || !memchr(strings.data() + offset, '\0', str.size - offset))
      return fail(why, "a library name points outside its string table");
  return true;
}

// The section headers come last in a complete file: a copy cut short
// after its segments still loses them, and is not the library it was.
bool check_section_headers(const Source &src, const ElfW(Ehdr) &eh, std::string *why) {
  // Zero means the file has no section header table, which is allowed because loading does not
  // need one.
  if (eh.e_shoff == 0) return true;
  if (eh.e_shentsize != sizeof(ElfW(Shdr))) return fail(why, "section headers of the wrong size");
  // A count of 0 with a table present means the real count is kept in the first section header, so
  // at least that one must be there.
  uint64_t count = eh.e_shnum ? eh.e_shnum : 1;
  if (!inside(eh.e_shoff, count * eh.e_shentsize, src.size))
    return fail(why, "cut short: its section headers lie beyond the end of the file");
  return true;
}

// Runs the checks in the order they depend on each other: the header gives the position of the
// program headers, and these give the load segments through which dynamic addresses are turned
// into file offsets.
bool check_source(const Source &src, std::string *why) {
  ElfW(Ehdr) eh;
  if (!check_header(src, &eh, why)) return false;
  Image img{src, {}};
  std::vector<ElfW(Phdr)> all;
  if (!check_segments(eh, &img, &all, why) || !check_section_headers(src, eh, why)) return false;
  for (const ElfW(Phdr) &p : all)
    if (p.p_type == PT_DYNAMIC) return check_dynamic(img, p, why);
  return true;
}

// Symbolic links need no case here, since open has already followed them.
const char *file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a regular file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

}  // namespace

// Type, size and contents are all taken from one descriptor, so they describe the same file even
// if the path is replaced meanwhile. The caller can compare device and inode later for the same
// reason.
bool check_library_file(const char *path, std::string *why, dev_t *device, ino_t *inode) {
  // Without O_NONBLOCK opening a FIFO waits for a writer.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(why, "cannot be opened (%s)", strerror(errno));
  struct stat st;
  bool ok;
  if (fstat(fd, &st) != 0) {
    ok = fail(why, "cannot be read (%s)", strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    ok = fail(why, "%s", file_kind(st.st_mode));
  } else {
    Source src;
    src.fd = fd;
    src.size = static_cast<uint64_t>(st.st_size);
    ok = check_source(src, why);
    // Filled in for any regular file, also when the checks refused it; left untouched when the
    // file could not be opened or is of another kind.
    if (device) *device = st.st_dev;
    if (inode) *inode = st.st_ino;
  }
  close(fd);
  return ok;
}

// The bytes are read in place and not kept after the call. A null pointer fails the first read and
// is reported as not being an ELF file.
bool check_library_image(const unsigned char *data, size_t size, std::string *why) {
  Source src;
  src.data = data;
  src.size = size;
  return check_source(src, why);
}

namespace {

struct Search {
  unsigned long base;
  const char *name;
  LibraryImage *image;
};

// Called once per loaded object: 0 goes on to the next, 1 ends the walk. Base and name must both
// match, since the base alone can be 0 for more than one object.
int collect_segments(struct dl_phdr_info *info, size_t, void *data) {
  Search *s = static_cast<Search *>(data);
  if (info->dlpi_addr != s->base || !info->dlpi_name || strcmp(info->dlpi_name, s->name) != 0) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD) continue;
    // Segment addresses are relative to the load base. The memory size is used so that zero-filled
    // data counts as part of the library.
    unsigned long start = s->base + p.p_vaddr;
    s->image->add(start, start + p.p_memsz, (p.p_flags & PF_X) != 0);
  }
  return 1;
}

}  // namespace

// Takes a snapshot of address ranges and keeps no hold on the library, so the ranges mean nothing
// once it is unloaded. On any failure no segment is recorded and found() is false.
LibraryImage::LibraryImage(void *handle) {
  struct link_map *map = nullptr;
  if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return;
  Search s{map->l_addr, map->l_name, this};
  dl_iterate_phdr(collect_segments, &s);
}

// Segments beyond kMaxSegments are dropped, so addresses in them are reported as not held.
void LibraryImage::add(unsigned long start, unsigned long end, bool code) {
  if (nsegments_ < kMaxSegments) segments_[nsegments_++] = Segment{start, end, code};
}

// The range may not run from one segment into the next, even if they touch. In a segment from
// 0x1000 to 0x2000, address 0x1ff8 is held with size 8 but not with size 16.
bool LibraryImage::holds(const void *address, size_t size) const {
  unsigned long a = reinterpret_cast<unsigned long>(address);
  for (int i = 0; i < nsegments_; ++i)
    if (a >= segments_[i].start && inside(a - segments_[i].start, size, segments_[i].end - segments_[i].start))
      return true;
  return false;
}

// Tests the one address only, with the segment's end excluded; it does not show that a function
// starts there.
bool LibraryImage::holds_code(const void *address) const {
  unsigned long a = reinterpret_cast<unsigned long>(address);
  for (int i = 0; i < nsegments_; ++i)
    if (segments_[i].code && a >= segments_[i].start && a < segments_[i].end) return true;
  return false;
}

}  // namespace binding
