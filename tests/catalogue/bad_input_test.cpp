// v0seed on broken, hostile and absurd input: no crash, no hang, a clear
// message, the right exit status, no partial file and nothing written
// outside the working directory.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "catalogue.h"
#include "recordings.h"
#include "third_party_skip.h"

namespace catalogue {

void PrintTo(const BadInput& c, std::ostream* os) {
  *os << c.name;
}

namespace {

std::string case_name(const ::testing::TestParamInfo<BadInput>& info) {
  return info.param.name;
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, MessageStatusAndFiles) {
  run_and_check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BadInputs, ::testing::ValuesIn(bad_inputs()), case_name);

class CutRecording : public ::testing::TestWithParam<BadInput> {};

TEST_P(CutRecording, MessageStatusAndFiles) {
  run_and_check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Generated, CutRecording,
    ::testing::ValuesIn(cut_recordings(v0seed_test::several_entries(false).path())), case_name);

// The same cuts of the real recording, when at hand, in one test.
TEST(CutRealRecording, MessageStatusAndFilesOfEveryCut) {
  const v0seed_test::Recording& real = v0seed_test::several_entries(true);
  V0SEED_NEED_RECORDING(real);
  for (const BadInput& c : cut_recordings(real.path())) {
    SCOPED_TRACE(c.name);
    run_and_check(c);
  }
}

}  // namespace
}  // namespace catalogue
