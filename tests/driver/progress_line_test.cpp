// The text of the progress line for given counts: the totals once known, the
// estimate of the time left at the pace so far (by bytes, by files where
// the inputs hold no bytes), and the cut to the terminal's width.
#include <gtest/gtest.h>

#include <string>

#include "progress.h"

namespace {

using Counts = v0seed::Progress::Counts;

Counts counts(std::uint64_t files, std::uint64_t files_total, std::uint64_t bytes,
              std::uint64_t bytes_total, std::uint64_t written, std::uint64_t failed,
              double elapsed_s, bool totals_known) {
  Counts c;
  c.files = files;
  c.files_total = files_total;
  c.bytes = bytes;
  c.bytes_total = bytes_total;
  c.written = written;
  c.failed = failed;
  c.elapsed_s = elapsed_s;
  c.totals_known = totals_known;
  return c;
}

TEST(ProgressLine, CountsTotalsAndTheTimeLeft) {
  const struct {
    const char* name;
    Counts c;
    std::size_t width;
    std::string line;
  } cases[] = {
      {"totals not yet counted", counts(0, 0, 0, 0, 0, 0, 0.2, false), 0,
       "v0seed: 0 files, 0.0 MB, 0 entries written, 0 failed, 0:00 elapsed"},
      {"nothing done yet: no estimate", counts(0, 4, 0, 10000000, 0, 0, 3, true), 0,
       "v0seed: 0/4 files, 0.0/10.0 MB, 0 entries written, 0 failed, 0:03 elapsed"},
      {"half the bytes in half a minute", counts(1, 4, 5000000, 10000000, 3, 1, 30, true), 0,
       "v0seed: 1/4 files, 5.0/10.0 MB, 3 entries written, 1 failed, 0:30 elapsed, 0:30 left"},
      {"past an hour", counts(9, 40, 25000000, 100000000, 120, 0, 3725, true), 0,
       "v0seed: 9/40 files, 25.0/100.0 MB, 120 entries written, 0 failed, 1:02:05 elapsed, "
       "3:06:15 left"},
      {"inputs of no bytes: by files", counts(2, 4, 0, 0, 0, 2, 10, true), 0,
       "v0seed: 2/4 files, 0.0/0.0 MB, 0 entries written, 2 failed, 0:10 elapsed, 0:10 left"},
      {"all done", counts(4, 4, 10000000, 10000000, 7, 0, 12.4, true), 0,
       "v0seed: 4/4 files, 10.0/10.0 MB, 7 entries written, 0 failed, 0:12 elapsed, 0:00 left"},
      {"cut to a narrow terminal, its last column left free",
       counts(1, 4, 5000000, 10000000, 3, 1, 30, true), 20, "v0seed: 1/4 files, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(v0seed::Progress::line("v0seed", c.c, c.width), c.line);
  }
}

}  // namespace
