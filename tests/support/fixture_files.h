// Where the test fixtures are, and how a test opens one. Tests are registered
// from paths alone, without reading any file: a missing or unreadable fixture
// fails only the tests that need it, when they run, with a message naming it.
#ifndef V0SEED_TESTS_SUPPORT_FIXTURE_FILES_H
#define V0SEED_TESTS_SUPPORT_FIXTURE_FILES_H

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace v0seed_test {

// Path of a real recording in tests/fixtures/real (see the README there).
inline std::string real_fixture(const std::string& name) {
  return std::string(V0SEED_REAL_FIXTURES) + "/" + name;
}

// Throws std::runtime_error naming the file unless it opens for reading;
// returns the path.
inline const std::string& require_fixture(const std::string& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("missing fixture: " + path + " (" +
                             (errno != 0 ? std::strerror(errno) : "cannot be opened") + ")");
  }
  return path;
}

// The whole content of a fixture; throws as require_fixture does.
inline std::string read_fixture(const std::string& path) {
  std::ifstream in(require_fixture(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw std::runtime_error("fixture cannot be read: " + path);
  return s.str();
}

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_FIXTURE_FILES_H
