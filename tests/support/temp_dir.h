// A fresh folder of the test's own under the system's temporary folder
// (TMPDIR, else /tmp), removed with everything in it.
#ifndef V0SEED_TESTS_SUPPORT_TEMP_DIR_H
#define V0SEED_TESTS_SUPPORT_TEMP_DIR_H

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace v0seed_test {

class TempDir {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TempDir();
  // Removes the folder, but only in the process that made it: a forked child
  // that exits (a death test's) leaves it to the parent, which still uses it.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes content (bytes as given) to the named file in the folder,
  // replacing it; returns its path. Throws std::runtime_error when the file
  // cannot be written.
  std::filesystem::path write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
  pid_t maker_;
};

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_TEMP_DIR_H
