// The FMU's zip file is read whole into memory once: the hash that names
// the cache folder and the entries unpacked into it come from the same
// bytes, so a file changed in between cannot slip other content under a
// known name. Unpacking goes into a fresh folder beside the final one,
// renamed into place when complete; a second program unpacking the same
// FMU at once (workers of a sweep) finds the complete folder or loses the
// rename and uses the winner's.
#include "fmu_unpack.h"

#include <fcntl.h>
#include <ftw.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fmu {

namespace {

// Most bytes an FMU may unpack to; a zip that claims more is refused
// before anything is written.
const double kMaxUnpacked = 8.0 * 1024 * 1024 * 1024;

// An XDG_CACHE_HOME that is unset, empty or relative is passed over for HOME, which must also be
// absolute. With HOME=/home/u the result is /home/u/.cache/tesk/fmu. An empty return means
// failure, with the reason in `error`.
std::string cache_root(std::string *error) {
  const char *xdg = getenv("XDG_CACHE_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char *home = getenv("HOME");
    if (!home || home[0] != '/') {
      *error = "no cache folder: neither XDG_CACHE_HOME nor HOME is set";
      return "";
    }
    base = std::string(home) + "/.cache";
  }
  return base + "/tesk/fmu";
}

// Makes every folder of `path` (mode 0700 for the ones it makes).
bool make_folders(const std::string &path, std::string *error) {
  // Starting at 1 keeps the leading slash from yielding an empty name, and running to size()
  // includes the last part: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot make the folder " + part + ": " + strerror(errno);
      return false;
    }
  }
  return true;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// FTW_DEPTH visits a folder's contents before the folder, since remove() deletes only empty
// folders. FTW_PHYS deletes a symbolic link itself instead of walking into its target.
void remove_tree(const std::string &path) { nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// lstat does not follow links, so a symbolic link to a folder does not count as one.
bool is_folder(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string hex_sha256(const unsigned char *data, size_t size) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, data, size);
  static const char *const digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Writes every entry of the archive under `folder`.
bool extract(zip_t *zip, const std::string &folder, std::string *error) {
  zip_int64_t n = zip_get_num_entries(zip, 0);
  double total = 0;
  // This first pass checks every name and adds up the sizes before the second pass writes
  // anything, so a refused archive leaves no entries behind.
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      *error = "damaged zip file: entry " + std::to_string(i) + " cannot be read";
      return false;
    }
    if (!safe_entry_name(st.name)) {
      *error = std::string("refused: the zip entry \"") + st.name + "\" would be unpacked outside the FMU's folder";
      return false;
    }
    // Summed as a double because huge claimed sizes could wrap a 64-bit integer back under the
    // limit.
    total += static_cast<double>(st.size);
  }
  if (total > kMaxUnpacked) {
    *error = "refused: the FMU would unpack to more than 8 GiB";
    return false;
  }
  std::vector<char> buffer(1 << 16);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st);
    std::string name = st.name;
    std::string target = folder + "/" + name;
    if (!name.empty() && name.back() == '/') {
      if (!make_folders(target.substr(0, target.size() - 1), error)) return false;
      continue;
    }
    // A zip may list a file without separate entries for its parent folders, so they are made
    // here.
    size_t slash = target.rfind('/');
    if (!make_folders(target.substr(0, slash), error)) return false;
    zip_file_t *in = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (!in) {
      *error = "damaged zip file: " + name + " cannot be read (" + zip_strerror(zip) + ")";
      return false;
    }
    // The target folder starts out empty, so O_EXCL makes a name that occurs twice in the archive
    // fail instead of overwriting the first file.
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out < 0) {
      *error = "cannot write " + target + ": " + strerror(errno);
      zip_fclose(in);
      return false;
    }
    zip_uint64_t written = 0;
    bool ok = true;
    for (;;) {
      zip_int64_t got = zip_fread(in, buffer.data(), buffer.size());
      if (got < 0) {
        *error = "damaged zip file: " + name + " cannot be unpacked (" + zip_file_strerror(in) + ")";
        ok = false;
        break;
      }
      if (got == 0) break;
      written += static_cast<zip_uint64_t>(got);
      // The limit was checked against the claimed sizes, so an entry that yields more than its
      // claim is stopped before the excess block is written.
      if ((st.valid & ZIP_STAT_SIZE) && written > st.size) {
        *error = "damaged zip file: " + name + " is longer than its entry says";
        ok = false;
        break;
      }
      if (write(out, buffer.data(), static_cast<size_t>(got)) != got) {
        *error = "cannot write " + target + ": " + strerror(errno);
        ok = false;
        break;
      }
    }
    zip_fclose(in);
    // close() can report a late write error; testing `ok` keeps an earlier message from being
    // replaced.
    if (close(out) != 0 && ok) {
      *error = "cannot write " + target + ": " + strerror(errno);
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

// The file's bytes, mapped read-only.
struct Mapped {
  void *data = MAP_FAILED;
  size_t size = 0;
  ~Mapped() {
    if (data != MAP_FAILED) munmap(data, size);
  }
};

}  // namespace

// Compares whole path parts, so "a/../b" is refused while "a..b" passes. Backslashes are refused
// anywhere in the name.
bool safe_entry_name(const std::string &name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  size_t i = 0;
  while (i <= name.size()) {
    size_t j = name.find('/', i);
    if (j == std::string::npos) j = name.size();
    std::string part = name.substr(i, j - i);
    if (part == "..") return false;
    i = j + 1;
  }
  return true;
}

// Use `*folder` only when this returns true: it is set before unpacking, so it can name a folder
// that does not exist after a failure.
bool unpack_fmu(const std::string &path, std::string *folder, std::string *error) {
  // sodium_init returns 1 when already initialised, so repeated calls are fine and only a negative
  // result is an error.
  if (sodium_init() < 0) {
    *error = "the hash library cannot start";
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    close(fd);
    return false;
  }
  Mapped file;
  file.size = static_cast<size_t>(st.st_size);
  // mmap rejects a length of zero, so an empty file gets its own message here.
  if (file.size == 0) {
    close(fd);
    *error = "not an FMU: the file is empty";
    return false;
  }
  file.data = mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after the descriptor is closed.
  close(fd);
  if (file.data == MAP_FAILED) {
    *error = std::string("cannot be read (") + strerror(errno) + ")";
    return false;
  }
  std::string root = cache_root(error);
  if (root.empty()) return false;
  std::string hash = hex_sha256(static_cast<const unsigned char *>(file.data), file.size);
  *folder = root + "/" + hash;
  // The final name appears only through the rename below, after a full extraction, so an existing
  // folder is taken as complete.
  if (is_folder(*folder)) return true;
  if (!make_folders(root, error)) return false;

  zip_error_t zerr;
  zip_error_init(&zerr);
  // The 0 leaves the buffer's ownership here: `file` must stay mapped until the archive is
  // discarded, which holds because it is unmapped on return.
  zip_source_t *src = zip_source_buffer_create(file.data, file.size, 0, &zerr);
  zip_t *zip = src ? zip_open_from_source(src, ZIP_RDONLY, &zerr) : nullptr;
  if (!zip) {
    *error = std::string("not an FMU: not a zip file (") + zip_error_strerror(&zerr) + ")";
    // libzip takes over the source only when the open succeeds; after a failure it must be freed
    // here.
    if (src) zip_source_free(src);
    zip_error_fini(&zerr);
    return false;
  }
  zip_error_fini(&zerr);
  // Placed under the same root so that the rename stays within one file system; mkdtemp fills in
  // the X's in place.
  char temp_template[] = "/.unpack-XXXXXX";
  std::string temp = root + temp_template;
  if (!mkdtemp(&temp[0])) {
    *error = "cannot make a folder in " + root + ": " + strerror(errno);
    zip_discard(zip);
    return false;
  }
  bool ok = extract(zip, temp, error);
  zip_discard(zip);
  // Renaming onto a folder that has contents fails, which is how the loser of a race gets here.
  if (ok && rename(temp.c_str(), folder->c_str()) != 0) {
    // Another program unpacked the same FMU first: its folder is as good.
    ok = is_folder(*folder);
    if (!ok) *error = "cannot put the unpacked FMU in place: " + std::string(strerror(errno));
  }
  // After a successful rename the temporary name is gone; it remains only when extraction failed
  // or the rename did.
  if (is_folder(temp)) remove_tree(temp);
  return ok;
}

}  // namespace fmu
