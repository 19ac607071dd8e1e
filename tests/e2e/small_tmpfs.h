// A small file system to fill: a tmpfs of a few pages mounted on a folder.
#ifndef V0SEED_TESTS_E2E_SMALL_TMPFS_H
#define V0SEED_TESTS_E2E_SMALL_TMPFS_H

#include <filesystem>
#include <string>

namespace e2e {

// A tmpfs of size bytes ("32k") mounted on dir, in a mount namespace of this
// test process's own when it may make one (so that it goes away with the
// process and no one else sees it), else in the system's. Mounting needs
// root and may be refused all the same (a container): failure() then says
// why, and a test skips with that reason.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& dir, const std::string& size);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  // Empty when mounted.
  const std::string& failure() const { return failure_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace e2e

#endif  // V0SEED_TESTS_E2E_SMALL_TMPFS_H
