// The integer samples of the real COSMOS V0 recordings, sliced out of the
// files directly so the encoder can be checked before the V0 reader exists.
//
// After a line holding "pts" and "(10I8)" (e.g. "   36200 raw accel.   pts,
// approx  181 secs, units=counts (50),Format=(10I8)") come the samples, ten
// per line, each one whole 8-character field. The count at the start of that
// line tells how many follow.
#ifndef V0SEED_TESTS_ENCODER_FIXTURE_SAMPLES_H
#define V0SEED_TESTS_ENCODER_FIXTURE_SAMPLES_H

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_files.h"

namespace v0seed_test {

// The sample arrays of every entry of a V0 file, in file order. Throws
// std::runtime_error naming the file when it cannot be opened.
inline std::vector<std::vector<int32_t>> read_v0_samples(const std::string& path) {
  std::vector<std::vector<int32_t>> entries;
  std::ifstream in(require_fixture(path));
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("pts") == std::string::npos || line.find("(10I8)") == std::string::npos) {
      continue;
    }
    const long expected = std::strtol(line.c_str(), nullptr, 10);
    std::vector<int32_t> samples;
    while (static_cast<long>(samples.size()) < expected && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (std::size_t col = 0; col + 8 <= line.size(); col += 8) {
        samples.push_back(static_cast<int32_t>(std::stol(line.substr(col, 8))));
      }
    }
    entries.push_back(std::move(samples));
  }
  return entries;
}

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_ENCODER_FIXTURE_SAMPLES_H
