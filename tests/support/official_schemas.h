// Where the official StationXML and QuakeML schemas are: third-party files
// that tests read from the folder V0SEED_SCHEMAS names (defined by the
// including target, tests/CMakeLists.txt), never from the repository. Without
// the folder the tests that validate against them skip, unless
// V0SEED_REQUIRE_REAL=1 asks for every third-party file.
#ifndef V0SEED_TESTS_SUPPORT_OFFICIAL_SCHEMAS_H
#define V0SEED_TESTS_SUPPORT_OFFICIAL_SCHEMAS_H

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace v0seed_test {

// Path of the schema file name in the schemas folder; empty when the file
// cannot be opened there (or no folder is named).
inline std::string official_schema(const std::string& name) {
  const std::string folder = V0SEED_SCHEMAS;
  if (folder.empty()) return "";
  const std::string path = folder + "/" + name;
  return std::ifstream(path).good() ? path : "";
}

// Whether the run asks for every third-party file (V0SEED_REQUIRE_REAL=1):
// then a missing schema is a failure, not a skip.
inline bool third_party_files_required() {
  const char* v = std::getenv("V0SEED_REQUIRE_REAL");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Why a schema is missing, for the skip or the failure.
inline std::string missing_schema_reason(const std::string& name) {
  return std::string("official schema ") + name + " not found in V0SEED_SCHEMAS (\"" +
         V0SEED_SCHEMAS + "\"): set V0SEED_SCHEMAS to the folder of the official schemas";
}

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_OFFICIAL_SCHEMAS_H
