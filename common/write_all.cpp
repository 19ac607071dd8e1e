// Every byte to a file descriptor, whatever interrupts or shortens a write.
#include "v0seed/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace v0seed {

int write_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) {
      errno = EIO;
      return EIO;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return 0;
}

}  // namespace v0seed
