/*
 * Creates a uniquely named folder, writes files into it and deletes it at the end, using the
 * stored process id to decide whether to delete.
 */
#include "temp_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace v0seed_test {

namespace fs = std::filesystem;

TempDir::TempDir() : maker_(::getpid()) {
  std::string name = (fs::temp_directory_path() / "v0seed-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so name must be writable and afterwards holds
  // the real path.
  if (::mkdtemp(&name[0]) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder " + name + ": " +
                             std::strerror(errno));
  }
  path_ = name;
}

TempDir::~TempDir() {
  if (::getpid() != maker_) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& content) const {
  const fs::path file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so the check below also catches late write errors.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

}  // namespace v0seed_test
