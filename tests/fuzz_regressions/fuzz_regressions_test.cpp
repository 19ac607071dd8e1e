// Every input that made a fuzz target fail, and every seed input, replayed
// through the target's body: each must run to its end (no crash, no broken
// invariant, and under the sanitizers no report).
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

struct Input {
  std::string target;  // fuzz_v0_reader, fuzz_leapseconds, fuzz_record_index, fuzz_compressed_input
  std::string path;
  std::string name;  // test name: target, origin and file name
};

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// The regular files of a directory, sorted; none if it does not exist.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
  if (!d) return names;
  while (dirent* e = readdir(d.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == "README.md") continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string test_name(const std::string& s) {
  std::string out;
  for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

std::vector<Input> all_inputs() {
  std::vector<Input> inputs;
  for (const char* target :
       {"fuzz_v0_reader", "fuzz_leapseconds", "fuzz_record_index", "fuzz_compressed_input"}) {
    const struct {
      const char* origin;
      std::string dir;
    } sources[] = {{"finding", std::string(V0SEED_FUZZ_FINDINGS) + "/" + target},
                   {"seed", std::string(V0SEED_FUZZ_SEEDS) + "/" + target}};
    for (const auto& src : sources) {
      for (const std::string& f : files_in(src.dir)) {
        inputs.push_back({target, src.dir + "/" + f,
                          test_name(std::string(target) + "_" + src.origin + "_" + f)});
      }
    }
  }
  return inputs;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

class FuzzRegression : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzRegression, RunsToItsEnd) {
  const Input& input = GetParam();
  std::ifstream probe(input.path, std::ios::binary);
  ASSERT_TRUE(probe.good()) << input.path;
  const std::vector<std::uint8_t> bytes = read_bytes(input.path);
  if (input.target == "fuzz_v0_reader") {
    fuzz_v0_reader_one(bytes.data(), bytes.size());
  } else if (input.target == "fuzz_compressed_input") {
    fuzz_compressed_input_one(bytes.data(), bytes.size());
  } else if (input.target == "fuzz_leapseconds") {
    fuzz_leapseconds_one(bytes.data(), bytes.size());
  } else {
    fuzz_record_index_one(bytes.data(), bytes.size());
  }
  SUCCEED() << input.path << " ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, ::testing::ValuesIn(all_inputs()),
                         [](const ::testing::TestParamInfo<Input>& info) {
                           return info.param.name;
                         });

}  // namespace
