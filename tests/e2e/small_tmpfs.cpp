/*
 * Mounts a size-limited tmpfs for the object's lifetime, keeping the reason in failure_ when a
 * step fails.
 */
#include "small_tmpfs.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {

SmallTmpfs::SmallTmpfs(const std::filesystem::path& dir, const std::string& size) : dir_(dir) {
  if (::geteuid() != 0) {
    failure_ = "mounting a tmpfs needs root";
    return;
  }
  // A new namespace can inherit shared propagation, which would pass the mount back to the
  // system's; if unshare fails, the mount goes ahead there.
  if (::unshare(CLONE_NEWNS) == 0 &&
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    failure_ = std::string("mount --make-rprivate /: ") + std::strerror(errno);
    return;
  }
  const std::string data = "size=" + size;
  if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
    failure_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

}  // namespace e2e
