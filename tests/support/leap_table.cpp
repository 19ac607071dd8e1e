/*
 * Swaps the LEAPSECONDS variable and the loaded leap-second table for the lifetime of an object.
 * Both constructors save the old value before reload() overwrites it. Each change of path also
 * goes through reload(), so the variable and the forgotten table stay in step until the destructor
 * puts the old value back.
 */
#include "leap_table.h"

#include <stdlib.h>

#include <utility>

#include "leap_table_reset.h"
#include "v0seed/timescale.h"

namespace v0seed_test {

namespace {

std::optional<std::string> leapseconds_now() {
  const char* value = ::getenv("LEAPSECONDS");
  if (value == nullptr) return std::nullopt;
  // Copied, because a later setenv may invalidate the pointer from getenv.
  return std::string(value);
}

}  // namespace

LeapTable::LeapTable(std::string path) : saved_(leapseconds_now()), path_(std::move(path)) {
  reload();
}

// Relies on the members' declaration order: folder_ must be initialised before path_, which writes
// the file through it.
LeapTable::LeapTable(std::unique_ptr<TempDir> folder, const std::string& text)
    : saved_(leapseconds_now()),
      folder_(std::move(folder)),
      path_(folder_->write("leapseconds", text).string()) {
  reload();
}

LeapTable LeapTable::written(const std::string& text) {
  return LeapTable(std::make_unique<TempDir>(), text);
}

LeapTable::~LeapTable() {
  reset_leap_second_table();
  if (saved_) {
    ::setenv("LEAPSECONDS", saved_->c_str(), 1);
  } else {
    ::unsetenv("LEAPSECONDS");
  }
}

void LeapTable::reload() const {
  ::setenv("LEAPSECONDS", path_.c_str(), 1);
  reset_leap_second_table();
}

void LeapTable::switch_to(const std::string& path) {
  path_ = path;
  reload();
}

}  // namespace v0seed_test
