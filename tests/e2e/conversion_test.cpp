// v0seed converts recordings of real size and shape (generated, and the real
// ones when at hand) and small fixtures: every channel becomes a file of the
// expected name, made of whole 512-byte records that libmseed decodes to
// exactly the entry's samples, codes, start time and rate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "mseed_file.h"
#include "recordings.h"
#include "run_v0seed.h"
#include "third_party_skip.h"
#include "v0_text.h"
#include "v0seed/isa.h"

namespace e2e {
namespace {

using v0seed_test::Recording;
using v0seed_test::slice_v0_text;
using v0seed_test::V0TextEntry;

struct Channel {
  std::string file;  // expected output name
  size_t entry;      // index of the entry in the input file
  std::string sta, net, cha, loc;
  double rate;
  // Start as the first record carries it (the second's fraction in whole
  // milliseconds, as the entry hands it out).
  int year, doy, hour, minute, second, usec;
};

struct ConversionCase {
  std::string name;
  std::string input;
  std::vector<Channel> channels;
  std::string expected_err;
  std::string real_file;  // a real recording the case needs ("": none)
};

const std::string kNoSensorSerial = "sensor serial number not found in char header line 7";

// A recording of real size and shape: one file per entry, named by the SCNL
// tag, starting at the second and whole milliseconds of its header (21.187530
// is 21.187); each header's "s/n ?" is no sensor serial number.
ConversionCase recording_case(const Recording& r, const std::string& what) {
  ConversionCase c;
  c.name = r.kind() + "_" + r.file.substr(0, r.file.find_first_of(".-")) + "_" + what;
  c.input = r.path();
  for (std::size_t i = 0; i < r.channels.size(); ++i) {
    c.channels.push_back({r.flat_name(i), i, r.station, r.network, r.channels[i], r.location_code(),
                          static_cast<double>(r.rate), r.year, r.doy, r.hour, r.minute, r.second,
                          r.usec / 1000 * 1000});
  }
  c.expected_err = lines(std::vector<std::string>(r.channels.size(), kNoSensorSerial));
  if (r.real) c.real_file = r.file;
  return c;
}

std::vector<ConversionCase> conversion_cases() {
  std::vector<ConversionCase> cases;
  for (const bool real : {false, true}) {
    cases.push_back(recording_case(v0seed_test::several_entries(real), "three_channels_from_scnl"));
    cases.push_back(recording_case(v0seed_test::full_width_negatives(real),
                                   "location_dashes_become_empty_and_full_width_negatives_keep_"
                                   "their_sign"));
  }
  const std::vector<ConversionCase> small = {
      {"small_scnl_channel_and_untagged_one_sample_channel",
       fixture("small_two_channels.v0"),
       {
           {"AB12.XX.HNZ.00.D.2014.007.0405.ms", 0, "AB12", "XX", "HNZ", "00", 100, 2014, 7, 4, 5,
            6, 500000},
           // No tag: station and network of line 5, channel from the
           // orientation 90, location "--" made empty.
           {"STA01.XX.HNE..D.2014.007.0405.ms", 1, "STA01", "XX", "HNE", "", 200, 2014, 7, 4, 5, 59,
            250000},
       },
       "",
       ""},
      {"bundled_example_that_make_run_converts",
       std::string(V0SEED_EXAMPLES) + "/example.v0",
       {
           {"EX01.CE.HNE.00.D.2024.075.0831.ms", 0, "EX01", "CE", "HNE", "00", 100, 2024, 75, 8, 31,
            7, 250000},
           {"EX01.CE.HNN..D.2024.075.0831.ms", 1, "EX01", "CE", "HNN", "", 100, 2024, 75, 8, 31, 7,
            250000},
           {"EX01.CE.HNZ..D.2024.075.0831.ms", 2, "EX01", "CE", "HNZ", "", 100, 2024, 75, 8, 31, 7,
            250000},
       },
       "",
       ""},
      {"year_below_1000_right_aligned_in_the_name",
       fixture("start_year_below_1000.v0"),
       {
           {"Y999.XX.HNZ.00.D. 999.007.0405.ms", 0, "Y999", "XX", "HNZ", "00", 100, 999, 7, 4, 5, 6,
            500000},
       },
       "",
       ""},
  };
  cases.insert(cases.end(), small.begin(), small.end());
  return cases;
}

void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << c.name;
}

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, EveryChannelDecodesToTheEntry) {
  const ConversionCase& c = GetParam();
  if (!c.real_file.empty()) V0SEED_NEED_REAL_FIXTURE(c.real_file);
  const std::vector<V0TextEntry> entries = slice_v0_text(require_fixture(c.input));
  TempDir cwd;
  const RunResult r = run_v0seed({c.input}, {cwd.path()});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, c.expected_err);
  EXPECT_EQ(r.out, "");

  std::set<std::string> expected_files;
  for (const Channel& ch : c.channels) expected_files.insert(ch.file);
  EXPECT_EQ(files_in(cwd.path()), expected_files);

  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const Channel& ch : c.channels) {
    SCOPED_TRACE(ch.file);
    const std::string path = (cwd.path() / ch.file).string();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the permissions of a newly created file";

    const DecodedFile f = decode_mseed_file(path);
    EXPECT_EQ(f.problems, "");
    ASSERT_FALSE(f.records.empty());
    EXPECT_EQ(f.size, f.records.size() * 512);

    const int64_t start = epoch_us(ch.year, ch.doy, ch.hour, ch.minute, ch.second, ch.usec);
    const int64_t us_per_sample = static_cast<int64_t>(1000000 / ch.rate);
    std::vector<int32_t> samples;
    for (size_t k = 0; k < f.records.size(); ++k) {
      const DecodedRecord& rec = f.records[k];
      SCOPED_TRACE("record " + std::to_string(k));
      EXPECT_EQ(rec.sequence_number, static_cast<int>(k));
      EXPECT_EQ(rec.station, ch.sta);
      EXPECT_EQ(rec.network, ch.net);
      EXPECT_EQ(rec.channel, ch.cha);
      EXPECT_EQ(rec.location, ch.loc);
      EXPECT_EQ(rec.samprate, ch.rate);
      EXPECT_EQ(rec.encoding, 11);
      EXPECT_EQ(rec.byteorder, 1);
      EXPECT_EQ(rec.reclen, 512);
      // Each record starts where the samples before it end, to 0.0001 s.
      const int64_t exact = start + static_cast<int64_t>(samples.size()) * us_per_sample;
      EXPECT_EQ(rec.start_us, exact - exact % 100);
      samples.insert(samples.end(), rec.samples.begin(), rec.samples.end());
    }
    ASSERT_LT(ch.entry, entries.size());
    EXPECT_EQ(samples, entries[ch.entry].samples);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Conversion, ::testing::ValuesIn(conversion_cases()),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                           return info.param.name;
                         });

// Two entries of one channel that start in the same minute share a name:
// the second is merged into the file the first wrote, so both recordings
// are there, each in its own record, in time order, each numbered from 0.
TEST(ConversionFacts, SameMinuteRecordingsShareOneFileAndBothAreKept) {
  const std::string input = fixture("duplicate_channel.v0");
  const std::vector<V0TextEntry> entries = slice_v0_text(require_fixture(input));
  ASSERT_EQ(entries.size(), 2u);
  TempDir cwd;
  const RunResult r = run_v0seed({input}, {cwd.path()});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  const std::string name = "DUP.XX.HNZ.00.D.2014.007.0405.ms";
  EXPECT_EQ(r.err, name + ": merged 1 new records; 1 earlier records kept, 0 replaced\n");
  EXPECT_EQ(files_in(cwd.path()), std::set<std::string>{name});

  const DecodedFile f = decode_mseed_file((cwd.path() / name).string());
  EXPECT_EQ(f.problems, "");
  ASSERT_EQ(f.records.size(), 2u);
  const int seconds[] = {1, 30};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    EXPECT_EQ(f.records[k].sequence_number, 0);
    EXPECT_EQ(f.records[k].start_us, epoch_us(2014, 7, 4, 5, seconds[k], 0));
    EXPECT_EQ(f.records[k].samples, entries[k].samples);
  }
}

TEST(ConversionFacts, SmallFixtureHoldsTheValuesItWasMadeFor) {
  // The samples the fixture exists for: full-width negatives and a
  // zero-padded value, as the text slicer reads them.
  const auto entries = slice_v0_text(fixture("small_two_channels.v0"));
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_GE(entries[0].samples.size(), 6u);
  EXPECT_EQ(entries[0].samples[3], -1234567);
  EXPECT_EQ(entries[0].samples[4], -7654321);
  EXPECT_EQ(entries[0].samples[5], 17);
  EXPECT_EQ(entries[1].samples, std::vector<int32_t>{100});
}

TEST(ConversionFacts, OneSampleMakesOneRecordOf512Bytes) {
  TempDir cwd;
  const RunResult r = run_v0seed({fixture("small_two_channels.v0")}, {cwd.path()});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(fs::file_size(cwd.path() / "STA01.XX.HNE..D.2014.007.0405.ms"), 512u);
}

TEST(ConversionFacts, WideSamplesKeepTheirLow32Bits) {
  // (5I12) samples beyond the 32-bit range beside ordinary ones, two of them
  // filling their whole field: 4294967301 is 5, -4294967306 is -10,
  // 8589934692 is 100, -8589934592 is 0, 996432413672 is 1000 and
  // -98784247813 is -5.
  TempDir cwd;
  const RunResult r = run_v0seed({fixture("wide_samples_keep_low_32_bits.v0")}, {cwd.path()});
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const DecodedFile f =
      decode_mseed_file((cwd.path() / "WID.XX.HNZ.00.D.2014.007.0405.ms").string());
  EXPECT_EQ(f.problems, "");
  ASSERT_EQ(f.records.size(), 1u);
  EXPECT_EQ(f.records[0].samples,
            (std::vector<int32_t>{5, -3, -10, 123456, 100, 0, 7, 1000, -5, 1}));
}

// Both recordings of real size and shape in one run: six files; the HNN
// entry of the full-width file opens with values that fill their whole (I8)
// field, sign included, and decodes to them.
class ConversionOfBoth : public ::testing::TestWithParam<bool> {};

TEST_P(ConversionOfBoth, RecordingsInOneRunGiveSixChannels) {
  const std::vector<Recording> both = v0seed_test::recordings(GetParam());
  for (const Recording& r : both) V0SEED_NEED_RECORDING(r);
  TempDir cwd;
  const RunResult r = run_v0seed({both[0].path(), both[1].path()}, {cwd.path()});
  EXPECT_EQ(r.status, 0);
  std::set<std::string> expected;
  for (const Recording& rec : both) {
    for (std::size_t i = 0; i < rec.channels.size(); ++i) expected.insert(rec.flat_name(i));
  }
  EXPECT_EQ(files_in(cwd.path()), expected);
  const std::vector<V0TextEntry> entries = slice_v0_text(both[1].path());
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_GE(entries[1].samples.size(), 2u);
  EXPECT_LE(entries[1].samples[0], -1000000);
  EXPECT_LE(entries[1].samples[1], -1000000);
  const DecodedFile f = decode_mseed_file((cwd.path() / both[1].flat_name(1)).string());
  ASSERT_FALSE(f.records.empty());
  ASSERT_GE(f.records[0].samples.size(), 2u);
  EXPECT_EQ(f.records[0].samples[0], entries[1].samples[0]);
  EXPECT_EQ(f.records[0].samples[1], entries[1].samples[1]);
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, ConversionOfBoth, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "real" : "generated");
                         });

TEST(ConversionLeapSeconds, RecordTimesFollowTheTableNamedByLEAPSECONDS) {
  // The second record starts 7.21 s after 2016-12-31 23:59:55. With the leap
  // second at the end of 2016 in the table, 23:59:60 is one of those seconds,
  // so in UTC the record starts at 00:00:01.21; without it at 00:00:02.21.
  const std::string name = "LS1.XX.HNZ.00.D.2016.366.2359.ms";
  TempDir tables;
  const fs::path table = tables.path() / "leapseconds";
  write_file(table,
             "# VALID TO 2099-12-31\n"
             "Leap\t2015\tJun\t30\t23:59:60\t+\tS\n"
             "Leap\t2016\tDec\t31\t23:59:60\t+\tS\n");
  const struct {
    std::string leapseconds;
    int second_record_second;
  } runs[] = {{table.string(), 1}, {"/dev/null", 2}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.leapseconds);
    TempDir cwd;
    RunOptions options;
    options.cwd = cwd.path();
    options.leapseconds = run.leapseconds;
    const RunResult r = run_v0seed({fixture("second_record_after_leap_second.v0")}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const DecodedFile f = decode_mseed_file((cwd.path() / name).string());
    EXPECT_EQ(f.problems, "");
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].samples.size(), 721u);
    EXPECT_EQ(f.records[0].start_us, epoch_us(2016, 366, 23, 59, 55, 0));
    EXPECT_EQ(f.records[1].start_us, epoch_us(2017, 1, 0, 0, run.second_record_second, 210000));
  }
}

// V0SEED_ISA chooses the build of the field conversion and the Steim2 loops;
// every build must write the bytes of the default run, and a set this
// processor cannot run (or no set at all) is reported and replaced by the
// fastest. The inputs hold (10I8) lines with full-width negative values,
// (1I8)-free example entries and wide (5I12) samples.
TEST(ConversionInstructionSets, EverySetWritesTheBytesOfTheDefaultRun) {
  const std::vector<std::string> inputs = {
      require_fixture(v0seed_test::several_entries(false).path()),
      require_fixture(v0seed_test::full_width_negatives(false).path()),
      require_fixture(fixture("small_two_channels.v0")),
      require_fixture(fixture("wide_samples_keep_low_32_bits.v0"))};
  TempDir reference;
  const RunResult base = run_v0seed(inputs, {reference.path()});
  ASSERT_EQ(base.status, 0) << base.err;
  const std::set<std::string> names = files_in(reference.path());
  ASSERT_EQ(names.size(), 9u);

  const struct {
    std::string value;
    bool reported;  // the warning line comes first
  } runs[] = {{"portable", !v0seed::isa_available(v0seed::Isa::portable)},
              {"sse2", !v0seed::isa_available(v0seed::Isa::sse2)},
              {"avx2", !v0seed::isa_available(v0seed::Isa::avx2)},
              {"", false},
              {"avx512", true}};
  for (const auto& run : runs) {
    SCOPED_TRACE("V0SEED_ISA=" + run.value);
    TempDir cwd;
    RunOptions options;
    options.cwd = cwd.path();
    options.env = {"V0SEED_ISA=" + run.value};
    const RunResult r = run_v0seed(inputs, options);
    EXPECT_EQ(r.status, 0);
    const std::string warning = std::string("Warning: V0SEED_ISA=") + run.value +
                                " names no instruction set available here (portable, sse2, "
                                "avx2); using " +
                                v0seed::isa_name(v0seed::fastest_isa()) + "\n";
    EXPECT_EQ(r.err, (run.reported ? warning : std::string()) + base.err);
    ASSERT_EQ(files_in(cwd.path()), names);
    for (const std::string& name : names) {
      EXPECT_EQ(read_file(cwd.path() / name), read_file(reference.path() / name)) << name;
    }
  }
}

}  // namespace
}  // namespace e2e
