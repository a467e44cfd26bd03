/* Checks of a model library's file and of its mapped image, so that a file
   cut short or damaged is refused with a reason instead of taking the
   process down inside the system loader or at the first call. Internal. */
#ifndef TESK_LIBRARY_CHECK_H
#define TESK_LIBRARY_CHECK_H

#include <sys/types.h>

#include <string>

namespace binding {

// Before dlopen: `path` is a regular file (a FIFO would block the loader
// for good) holding an ELF shared object for this machine whose program
// headers, segments, dynamic section, dynamic entries and section headers
// all lie inside the file. On failure returns false with *why set to a
// short reason ("a FIFO, not a regular file", "cut short: ..."). The
// file's device and inode go to *device and *inode when they are given.
bool check_library_file(const char *path, std::string *why, dev_t *device = nullptr, ino_t *inode = nullptr);

// The same checks on a file image held in memory (the fuzz driver).
bool check_library_image(const unsigned char *data, size_t size, std::string *why);

// The loaded segments of an opened library (a dlopen handle).
class LibraryImage {
 public:
  // Reads the segments of `handle`; empty when they cannot be found.
  explicit LibraryImage(void *handle);
  bool found() const { return nsegments_ > 0; }
  // True when [address, address + size) lies inside one segment of the
  // library (readable data or code).
  bool holds(const void *address, size_t size) const;
  // True when `address` lies inside an executable segment of the library.
  bool holds_code(const void *address) const;
  // Records one loaded segment [start, end).
  void add(unsigned long start, unsigned long end, bool code);

 private:
  struct Segment {
    unsigned long start, end;
    bool code;
  };
  static const int kMaxSegments = 32;
  Segment segments_[kMaxSegments];
  int nsegments_ = 0;
};

}  // namespace binding

#endif
