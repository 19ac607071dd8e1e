// Preloaded into a run of v0seed: closing a descriptor that was written to
// fails with EIO after the descriptor is closed, as a delayed write error
// reported at close does (NFS, quotas checked at close). A run must then
// report the file as not written and keep an earlier file of its name.
#include <dlfcn.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstddef>

namespace {

std::bitset<4096> written;

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, std::size_t n) {
  using Write = ssize_t (*)(int, const void*, std::size_t);
  static Write real = next<Write>("write");
  if (fd > 2 && static_cast<std::size_t>(fd) < written.size())
    written.set(static_cast<std::size_t>(fd));
  return real(fd, buf, n);
}

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static Close real = next<Close>("close");
  const bool was_written = fd >= 0 && static_cast<std::size_t>(fd) < written.size() &&
                           written.test(static_cast<std::size_t>(fd));
  if (was_written) written.reset(static_cast<std::size_t>(fd));
  const int closed = real(fd);
  if (closed != 0 || !was_written) return closed;
  errno = EIO;
  return -1;
}
