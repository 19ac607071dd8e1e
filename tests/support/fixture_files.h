// Where the test fixtures are, and how a test opens one. Tests are registered
// from paths alone, without reading any file: a missing or unreadable fixture
// fails only the tests that need it, when they run, with a message naming it.
//
// The folders come from CMake (cmake/V0seedFixtures.cmake), as definitions of
// the support library that reach every program linking it:
//   V0SEED_TEST_FIXTURES       tests/fixtures, the small hand-made fixtures;
//   V0SEED_GENERATED_FIXTURES  the fixtures make_fixtures wrote into the build
//                              folder (recordings.h);
//   V0SEED_REAL_FIXTURES       the folder of the real recordings CMake found,
//                              empty when it found none;
//   V0SEED_SCHEMAS             the folder of the official XML schemas, empty
//                              when it found none.
#ifndef V0SEED_TESTS_SUPPORT_FIXTURE_FILES_H
#define V0SEED_TESTS_SUPPORT_FIXTURE_FILES_H

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace v0seed_test {

// Path of a hand-made fixture in tests/fixtures.
inline std::string test_fixture(const std::string& name) {
  return std::string(V0SEED_TEST_FIXTURES) + "/" + name;
}

// Path of a fixture the generator wrote (recordings.h).
inline std::string generated_fixture(const std::string& name) {
  return std::string(V0SEED_GENERATED_FIXTURES) + "/" + name;
}

// Path of a real recording in the folder CMake found (a name that opens
// nothing when it found none).
inline std::string real_fixture(const std::string& name) {
  return std::string(V0SEED_REAL_FIXTURES) + "/" + name;
}

// True when V0SEED_REQUIRE_REAL=1 (CI sets it): a real recording or official
// schema that is not at hand then fails the test that needs it instead of
// skipping it.
inline bool real_fixtures_required() {
  const char* v = std::getenv("V0SEED_REQUIRE_REAL");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Why the file `name` of a folder CMake looked for (`what`, as "real
// recordings") cannot be read, with how to provide it; "" when it can.
inline std::string third_party_missing(const std::string& folder, const std::string& variable,
                                       const std::string& beside, const std::string& what,
                                       const std::string& name) {
  const std::string how =
      "configure with " + variable + "=/path/to/folder (in the environment or " + "as -D" +
      variable + "=...) or place " + beside + " beside the source tree, then run cmake again";
  if (folder.empty()) return "no folder of " + what + " was found when configuring: " + how;
  const std::string path = folder + "/" + name;
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return path + " cannot be opened (" +
           (errno != 0 ? std::strerror(errno) : "no such file or not readable") + "): " + how;
  }
  return "";
}

// Why the real recording `name` cannot be read, or "".
inline std::string real_fixture_missing(const std::string& name) {
  return third_party_missing(V0SEED_REAL_FIXTURES, "V0SEED_REAL_FIXTURES",
                             "../shared/fixtures/real", "real recordings", name);
}

// Why the official schema `name` cannot be read, or "".
inline std::string schema_missing(const std::string& name) {
  return third_party_missing(V0SEED_SCHEMAS, "V0SEED_SCHEMAS", "../shared/schemas",
                             "official schemas", name);
}

// Path of the official schema `name`, or "" when it cannot be read.
inline std::string official_schema(const std::string& name) {
  return schema_missing(name).empty() ? std::string(V0SEED_SCHEMAS) + "/" + name : std::string();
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
