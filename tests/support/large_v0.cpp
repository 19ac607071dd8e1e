// The synthetic V0 file: three channels of one station, each entry a copy of
// a real header with its own channel code and sample count.
#include "large_v0.h"

#include <cstdio>

#include "xorshift.h"

namespace v0seed_test {
namespace {

// Text lines, integer and real arrays of a 100 samples/s recording; %s is
// the channel code, %d the number of samples.
constexpr const char* kHeader =
    "Raw acceleration counts   (Format v01.20 with 13 text lines)\n"
    "Record of Synthetic Benchmark Walk of Sun Aug 24, 2014 10:20 UTC\n"
    "Hypocenter: 38.21550 -122.31167 H= 11km Mw=6.0, Md=5.9(NC), Ml=5.6(NC)\n"
    "Origin: 2014/08/24 10:20:44 UTC (NCSN)\n"
    "Statn No: 08-060667 Code:XX-BNCH   NCSN  Benchmark Station\n"
    "Coords: 37.8632 -122.2769  Site Geology:\n"
    "Recorder: GSR-IA18  s/n 1234 ( 3 Chns of   3 at Sta) Sensor: GeoSIG-AC63 s/n 77 \n"
    "Rcrd start time: 2014/08/24 10:20:21.188 UTC (Q=5) RcrdId: (see comment)\n"
    "Sta Chan   1: 90 Deg (Rcrdr Chan  1) Location:\n"
    "Raw record length = 10000.000 sec, Uncor max =   9999999 counts, at  42.340 sec.\n"
    "Processed: 2015/04/01 16:46:25 UTC (NCSN)\n"
    "No filtering!\n"
    "Values used when parameter of data value is unknown/unspecified:  -999, -999.000\n"
    " 100 Integer-header values follow on  10 lines, Format = (10I8)\n"
    "       0       1      50     120       1    -999    -999   60667    -999    -999\n"
    "       8       8    -999       8    -999       1    -999    -999       4    -999\n"
    "    -999    -999    -999    -999    -999    -999    -999    -999    -999     551\n"
    "       3    -999    -999    -999      24      24    -999    -999    -999    2014\n"
    "     236       8      24      10      20       5       5    -999    -999    -999\n"
    "    -999     400    -999      90    -999    -999    -999    -999    -999    -999\n"
    "    -999    -999    -999    -999    -999    -999    -999    -999    -999    -999\n"
    "    -999    -999    -999    -999       1       0    -999    -999    -999    -999\n"
    "    -999    -999    -999    -999    -999    -999    -999    -999    -999    -999\n"
    "    -999    -999    -999    -999    -999    -999    -999    -999    -999    -999\n"
    " 100 Real-header values follow on  20 lines, Format =(5F15.6)\n"
    "      37.863220    -122.276932      29.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000      38.215500\n"
    "    -122.311667      11.250000       6.020000    -999.000000       5.610000\n"
    "    -999.000000      39.289677     175.559581    -999.000000    -999.000000\n"
    "    -999.000000       1.324547      11.100000      30.000000     151.000000\n"
    "      80.000000    -999.000000    -999.000000    -999.000000      21.187530\n"
    "    -999.000000       0.000000    -999.000000       0.010000   10000.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000     100.000000\n"
    "       0.700000       3.333300       9.999900       3.000000       1.136305\n"
    "    -999.000000       1.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000       5.000000   10000.000000 9999999.000000      42.340000\n"
    "       1.776492    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000\n"
    "   2 Comment line(s) follow, each starting with a |\n"
    "| RcrdId: XX.00000001.XX.BNCH.%s.01\n"
    "|<SCNL>BNCH.%s.XX.01    <AUTH> 2015/03/01 16:46:25.000\n"
    "%8d raw accel.   pts, approx 10000 secs, units=counts (50),Format=(10I8)\n";

// Entries take these codes in turn by e % 3, so a fourth entry is HNE again.
constexpr const char* kChannels[] = {"HNE", "HNN", "HNZ"};

// The same walk on every machine.
struct Walk {
  // make_large_v0 fills these members by position, as generator, starting value and largest step,
  // so their order matters.
  XorShift64Star random;
  std::int32_t value = 0;
  std::int32_t max_step;
  std::int32_t next() {
    std::int32_t step = random.symmetric(max_step);
    // Turn back at the edges of what eight columns can hold.
    if (value + step > 9999999 || value + step < -9999999) step = -step;
    value += step;
    return value;
  }
};

}  // namespace

std::string make_large_v0(const LargeV0Shape& shape) {
  std::string text;
  // Rounded up to whole lines of ten values: 25 samples need 3 lines.
  const std::size_t lines = (static_cast<std::size_t>(shape.samples) + 9) / 10;
  // A full line is ten fields of 8 characters and a line end, 81 bytes; the 6000 leave room for
  // the header and the closing line of an entry. The default shape reserves 3 * (100000 * 81 +
  // 6000) = 24318000 bytes, which spares the string from growing again and again.
  text.reserve(static_cast<std::size_t>(shape.entries) * (lines * 81 + 6000));
  // One walk runs through the whole file: each later entry goes on from the last value of the
  // entry before it, so the channels don't repeat the same samples. The result depends on the
  // shape alone, through its seed.
  Walk walk{XorShift64Star(shape.seed), 0, shape.max_step};
  // Must hold the whole filled-in header. snprintf returns the length it wanted to write, not the
  // length it wrote, so with a smaller buffer the append below would read past the end.
  char buf[8192];
  for (int e = 0; e < shape.entries; ++e) {
    const char* cha = kChannels[e % 3];
    // The arguments follow the order of the placeholders in kHeader: the channel code for the
    // RcrdId line, again for the SCNL line, then the sample count in its eight columns. Everything
    // else in the header stays the same for any shape; its 10000 seconds at 100 samples per second
    // match the default 1000000 samples.
    const int n = std::snprintf(buf, sizeof buf, kHeader, cha, cha, shape.samples);
    text.append(buf, static_cast<std::size_t>(n));
    // Each pass writes one data line. With no samples the loop is skipped and the closing line
    // follows the header directly.
    for (std::int32_t i = 0; i < shape.samples; i += 10) {
      char line[96];
      std::size_t used = 0;
      // The second bound cuts the last line short: 25 samples give lines of 10, 10 and 5 values.
      for (std::int32_t j = i; j < i + 10 && j < shape.samples; ++j) {
        // Walk keeps its values within eight characters, so used grows by exactly 8 each time and
        // reaches at most 80 of the 96 bytes.
        used += static_cast<std::size_t>(
            std::snprintf(line + used, sizeof line - used, "%8d", walk.next()));
      }
      // The line end replaces the terminating null that snprintf left, which is why the append
      // takes an explicit length.
      line[used++] = '\n';
      text.append(line, used);
    }
    // The header has already been copied into text, so buf can be used again for the line that
    // closes the entry.
    const int m =
        std::snprintf(buf, sizeof buf, "End-of-data for BNCH.%s.XX.01 acceleration\n", cha);
    text.append(buf, static_cast<std::size_t>(m));
  }
  return text;
}

}  // namespace v0seed_test
