// Memory follows what a file holds, not what its numbers claim: the absurd
// counts of the catalogue end the same way under a 512 MB address space, and
// their peak resident size stays near that of a small well-formed entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "catalogue.h"
#include "recordings.h"
#include "third_party_skip.h"

namespace catalogue {
namespace {

constexpr unsigned long long kAddressSpace = 512ull << 20;
// Allowance over the small well-formed entry: room for the reader's block,
// the sample array's first growth step and the allocator's slack, far below
// what any of the absurd counts would take if it were believed.
constexpr long kAllowanceKb = 16 * 1024;

void skip_under_asan() {
  if (v0seed_test::kUnderAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and cannot run under "
                    "a 512 MB limit";
}

e2e::RunOptions limited() {
  e2e::RunOptions o;
  o.address_space = kAddressSpace;
  o.wrap = false;  // the peak resident size is v0seed's own, not a wrapper's
  return o;
}

std::vector<BadInput> absurd_cases() {
  std::vector<BadInput> all = bad_inputs();
  std::vector<BadInput> absurd;
  std::copy_if(all.begin(), all.end(), std::back_inserter(absurd),
               [](const BadInput& c) { return c.absurd_count; });
  return absurd;
}

const BadInput& well_formed_small_entry() {
  static const BadInput c = [] {
    for (const BadInput& b : bad_inputs())
      if (b.name == "crlf_line_ends_convert") return b;
    throw std::runtime_error("no well-formed case in the catalogue");
  }();
  return c;
}

TEST(BoundedMemory, AbsurdCountsEndAsUnlimitedUnderA512MBAddressSpace) {
  skip_under_asan();
  if (::testing::Test::IsSkipped()) return;
  const std::vector<BadInput> cases = absurd_cases();
  ASSERT_GE(cases.size(), 5u);
  const e2e::RunResult base = run_and_check(well_formed_small_entry(), limited());
  std::cout << "peak RSS, well-formed 3-sample entry: " << base.max_rss_kb << " kB\n";
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::RunResult r = run_and_check(c, limited());
    std::cout << "peak RSS, " << c.name << ": " << r.max_rss_kb << " kB\n";
    EXPECT_LE(r.max_rss_kb, base.max_rss_kb + kAllowanceKb);
  }
}

// The recordings of real size and shape (generated, and the real ones when
// at hand).
class BoundedMemoryRecordings : public ::testing::TestWithParam<bool> {};

TEST_P(BoundedMemoryRecordings, ConvertUnderA512MBAddressSpace) {
  skip_under_asan();
  if (::testing::Test::IsSkipped()) return;
  for (const v0seed_test::Recording& recording : v0seed_test::recordings(GetParam())) {
    V0SEED_NEED_RECORDING(recording);
    SCOPED_TRACE(recording.file);
    e2e::TempDir dir;
    e2e::RunOptions o = limited();
    o.cwd = dir.path();
    const e2e::RunResult r = e2e::run_v0seed({e2e::require_fixture(recording.path())}, o);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::files_in(dir.path()).size(), 3u);
    std::cout << "peak RSS, " << recording.file << ": " << r.max_rss_kb << " kB\n";
  }
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, BoundedMemoryRecordings,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "real" : "generated");
                         });

}  // namespace
}  // namespace catalogue
