// The samples of every entry of a V0 file, sliced straight out of the text
// for comparison with what the converter wrote: whole fixed-width fields,
// read as decimal numbers. Independent of the converter's own reader.
#ifndef V0SEED_TESTS_E2E_V0_TEXT_H
#define V0SEED_TESTS_E2E_V0_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct V0TextEntry {
  bool dataless = false;
  std::vector<int32_t> samples;
  // The header as written: text lines, the integer and real arrays (values
  // split at blanks), and the comment lines.
  std::vector<std::string> text;
  std::vector<long long> integers;
  std::vector<double> reals;
  std::vector<std::string> comments;
};

// Walks the entries of a well-formed V0 file; throws std::runtime_error on
// anything it does not expect.
std::vector<V0TextEntry> slice_v0_text(const std::string& path);

}  // namespace e2e

#endif  // V0SEED_TESTS_E2E_V0_TEXT_H
