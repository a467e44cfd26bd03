// Replacing a user's file through a temporary file in the same folder.
#include "safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>


int gui_replace_file(const char *path, int (*write)(const char *temp_path, void *context), void *context) {
  if (!path || !*path || !write) {
    errno = EINVAL;
    return 0;
  }
  std::string target(path);
  if (char *real = realpath(path, nullptr)) {
    target = real;
    free(real);
  }
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A new file made the ordinary way gets the rights the user's umask
  // gives; an existing file's rights are carried over.
  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = folder + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return 0;
  }
  if (fd < 0) return 0;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  close(fd);

  errno = 0;  // a writer that fails without a system error leaves it 0
  int result = write(temp.c_str(), context);
  if (result) {
    // On disk before it takes the old file's place.
    int synced = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (synced >= 0) {
      fsync(synced);
      close(synced);
    }
  }
  if (!result) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return 0;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return 0;
  }
  return result;
}

