// The document to standard output, or atomically to a named file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "v0seed/message.h"
#include "v0seed/stationxml.h"

namespace {

constexpr const char* kCannotWrite = "Can't write the StationXML document to %s: %s\n";

void cannot_write(const char* where, int err) {
  v0seed::message(kCannotWrite, where, std::strerror(err));
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return false;
    if (done == 0) {
      errno = EIO;
      return false;
    }
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

bool write_document(const std::string& text, const char* path) {
  if (path == nullptr || std::strcmp(path, "-") == 0) {
    if (!write_all(STDOUT_FILENO, text.data(), text.size())) {
      cannot_write("standard output", errno);
      return false;
    }
    return true;
  }

  // Only a regular file, or a new name, is replaced. A symbolic link, a
  // device or a pipe (as /dev/stdout, a link into /proc) is written through
  // in place: replacing it would put a file where the link or device was.
  struct stat st;
  if (::lstat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    int err = 0;
    if (fd < 0) {
      err = errno;
    } else {
      if (!write_all(fd, text.data(), text.size())) err = errno;
      if (::close(fd) != 0 && err == 0) err = errno;
    }
    if (err != 0) cannot_write(path, err);
    return err == 0;
  }

  // A hidden temporary file in the target's own folder, so that the rename
  // stays within one file system and replaces the name in one step.
  const std::string target(path);
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) {
    cannot_write(path, errno);
    return false;
  }
  // mkstemp makes the file private to its owner; give it the permissions
  // any new file of this process would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  int err = 0;
  if (!write_all(fd, text.data(), text.size())) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    cannot_write(path, err);
    return false;
  }
  return true;
}
