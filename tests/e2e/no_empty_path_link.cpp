// Preloaded into a run of v0seed: linkat refuses AT_EMPTY_PATH with ENOENT,
// as kernels do that allow it only to privileged processes, so the run must
// link its unnamed files through /proc/self/fd.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

extern "C" int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                      int flags) {
  using LinkAt = int (*)(int, const char*, int, const char*, int);
  static LinkAt real = nullptr;
  if ((flags & AT_EMPTY_PATH) != 0) {
    errno = ENOENT;
    return -1;
  }
  if (real == nullptr) real = reinterpret_cast<LinkAt>(dlsym(RTLD_NEXT, "linkat"));
  return real(olddirfd, oldpath, newdirfd, newpath, flags);
}
