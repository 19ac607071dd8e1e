// The process's leap-second table under a test's control. A LeapTable points
// LEAPSECONDS at a table file (one it writes, or a given path such as
// /dev/null) and forgets the loaded table, so that the next conversion, or
// init_leap_second_table, reads that file; on destruction it forgets the
// table again and restores LEAPSECONDS as it was (set to its value, or unset).
#ifndef V0SEED_TESTS_SUPPORT_LEAP_TABLE_H
#define V0SEED_TESTS_SUPPORT_LEAP_TABLE_H

#include <memory>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace v0seed_test {

// The null device: a table without entries that loads silently.
inline constexpr const char* kEmptyLeapTable = "/dev/null";

class LeapTable {
 public:
  // Points LEAPSECONDS at path.
  explicit LeapTable(std::string path);
  // Writes text (bytes as given) as the table file, in a temporary folder of
  // its own that lives as long as the LeapTable, and points LEAPSECONDS at
  // it. Throws std::runtime_error when the file cannot be written.
  static LeapTable written(const std::string& text);
  ~LeapTable();
  LeapTable(const LeapTable&) = delete;
  LeapTable& operator=(const LeapTable&) = delete;

  // The file LEAPSECONDS points at.
  const std::string& path() const { return path_; }

  // Points LEAPSECONDS at path() again and forgets the loaded table: for a
  // table kept across tests that may each have changed either.
  void reload() const;

  // Points LEAPSECONDS at another file and forgets the loaded table.
  void switch_to(const std::string& path);

 private:
  LeapTable(std::unique_ptr<TempDir> folder, const std::string& text);

  std::optional<std::string> saved_;  // LEAPSECONDS before, if it was set
  std::unique_ptr<TempDir> folder_;   // the folder of a written table
  std::string path_;
};

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_LEAP_TABLE_H
