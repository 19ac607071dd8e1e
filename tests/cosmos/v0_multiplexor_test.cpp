// The file reader: one entry after another, each in a record of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "v0_test_entry.h"
#include "v0seed/v0_multiplexor.h"

namespace {

std::string entry_with_channel(int chan, int first_sample) {
  EntryLayout s;
  s.ints[49] = chan;
  s.samples = {first_sample, 2, 3};
  return join_lines(entry_lines(s));
}

TEST(Multiplexor, HandsOutEveryEntryThenNull) {
  std::string path =
      write_temp_file("three_entries.v0", entry_with_channel(1, 10) + entry_with_channel(2, 20) +
                                              entry_with_channel(3, 30));
  v0_multiplexor vmx(&path[0]);
  for (int chan = 1; chan <= 3; ++chan) {
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr) << chan;
    EXPECT_EQ(e->getChannelNumber(), chan);
    ASSERT_NE(e->getData(), nullptr);
    EXPECT_EQ(e->getData()[0], chan * 10);
    EXPECT_EQ(e->getNumSamples(), 3);
  }
  EXPECT_EQ(vmx.getNext(), nullptr);
  EXPECT_FALSE(vmx.stoppedEarly()) << "the file's true end";
}

TEST(Multiplexor, AnEmptyFileHasNoEntryAndNoMessage) {
  std::string path = write_temp_file("empty_file.v0", "");
  v0seed_test::CapturedMessages messages;
  {
    v0_multiplexor vmx(&path[0]);
    EXPECT_EQ(vmx.getNext(), nullptr);
    EXPECT_FALSE(vmx.stoppedEarly());
  }
  EXPECT_EQ(messages.text(), "");
}

// An entry the parser gives up on after its message (here a data header line
// without its Format) ends the file as null does at its end; stoppedEarly
// tells the two apart, for the first entry and for a later one.
TEST(Multiplexor, AnEntryGivenUpOnIsToldFromTheFilesEnd) {
  EntryLayout no_format;
  no_format.data_header = "      12 raw accel. pts, approx 1 secs, units=counts (50)";
  const std::string bad = join_lines(entry_lines(no_format));
  for (const int good_before : {0, 1}) {
    SCOPED_TRACE(std::to_string(good_before) + " good entry before it");
    std::string path =
        write_temp_file("given_up.v0", (good_before ? entry_with_channel(1, 10) : "") + bad +
                                           entry_with_channel(2, 20));
    v0seed_test::CapturedMessages messages;
    v0_multiplexor vmx(&path[0]);
    if (good_before) {
      ASSERT_NE(vmx.getNext(), nullptr);
      EXPECT_FALSE(vmx.stoppedEarly());
    }
    EXPECT_EQ(vmx.getNext(), nullptr);
    EXPECT_TRUE(vmx.stoppedEarly());
    EXPECT_EQ(messages.text(), "Error executing data header regexp: No match\n");
  }
}

TEST(Multiplexor, AMalformedSecondEntryThrowsAfterTheFirst) {
  EntryLayout bad;
  bad.end = "End of the data";
  bad.ints[49] = 7;
  std::string path = write_temp_file("malformed_second_entry.v0",
                                     entry_with_channel(1, 10) + join_lines(entry_lines(bad)));
  v0_multiplexor vmx(&path[0]);
  ASSERT_NE(vmx.getNext(), nullptr);
  try {
    vmx.getNext();
    ADD_FAILURE() << "no exception";
  } catch (const v0_cosmos::format_exception& ex) {
    EXPECT_STREQ(ex.err_string, "End of data marker malformed for channel 7");
  }
}

TEST(Multiplexor, AFileThatCannotBeOpenedThrowsWithItsLine) {
  std::string path = testing::TempDir() + "does_not_exist.v0";
  v0seed_test::CapturedMessages messages;
  bool thrown = false;
  try {
    v0_multiplexor vmx(&path[0]);
  } catch (const v0_multiplexor::file_io_exception& e) {
    thrown = true;
    EXPECT_EQ(e.error(), ENOENT) << "the system's reason goes with it";
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(messages.text(), "file IO exception: Read problem\n");
}

// A directory opens for reading on Linux but every read of it fails: that is
// a file that cannot be read, not an empty one.
TEST(Multiplexor, AFileWhoseReadFailsThrowsInsteadOfEndingQuietly) {
  std::string path = testing::TempDir();
  v0_multiplexor vmx(&path[0]);
  v0seed_test::CapturedMessages messages;
  bool thrown = false;
  try {
    vmx.getNext();
  } catch (const v0_multiplexor::file_io_exception& e) {
    thrown = true;
    EXPECT_EQ(e.error(), EISDIR) << "the failed read's reason goes with it";
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(messages.text(), "file IO exception: Read problem\n");
}

TEST(Multiplexor, RecordsNameTheCallersFileNameText) {
  EntryLayout s;
  s.data_header = "       0 raw accel.   pts, Format=(10I8)";
  std::string path = write_temp_file("zero_samples.v0", join_lines(entry_lines(s)));
  v0_multiplexor vmx(&path[0]);
  try {
    vmx.getNext();
    ADD_FAILURE() << "no exception";
  } catch (const v0_cosmos::format_exception& ex) {
    EXPECT_EQ(std::string(ex.err_string), "Error: Data description line of " + path +
                                              "  for channel 1 indicated number of samples as 0\n");
  }
}

TEST(ComposedMessages, LongFileNamesAreCutToFitTheMessageBuffer) {
  std::string name(2000, 'n');
  v0_cosmos e;
  e.setFilename(&name[0]);
  FILE* f = std::tmpfile();
  std::fputs(EntryLayout().line1.replace(46, 2, " 0").c_str(), f);
  std::rewind(f);
  try {
    e.parse(f);
    ADD_FAILURE() << "no exception";
  } catch (const v0_cosmos::format_exception& ex) {
    EXPECT_EQ(ex.err_string, err_string);
    EXPECT_EQ(std::string(ex.err_string), "Error: First line of " + name.substr(0, 1002));
  }
  std::fclose(f);
}

}  // namespace

namespace {

// The samples of an entry: a walk that reaches full-width negative values.
std::vector<int> walk(std::size_t n, int seed) {
  std::vector<int> v(n);
  std::uint32_t state = static_cast<std::uint32_t>(seed);
  int value = 0;
  for (auto& s : v) {
    state = state * 1103515245u + 12345u;
    value += static_cast<int>((state >> 8) % 6001) - 3000;
    if (value < -9999999 || value > 9999999) value = 0;
    s = value;
  }
  return v;
}

// The reader hands the sample storage of one entry on to the next and grows
// it, small or large, as an entry needs: a large entry after a small one
// (600,000 samples outgrow the first large block, whose samples move to the
// next), a small one after a large one and one that stops short must each
// hold exactly their own samples.
TEST(Multiplexor, EntriesOfEverySizeHoldOnlyTheirOwnSamples) {
  const std::size_t sizes[] = {100, 600000, 7, 250000, 70000};
  std::string text;
  std::vector<std::vector<int>> expected;
  for (std::size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    EntryLayout s;
    s.ints[49] = static_cast<int>(i + 1);
    s.samples = walk(sizes[i], static_cast<int>(i) + 3);
    expected.push_back(s.samples);
    text += join_lines(entry_lines(s));
  }
  // Last, an entry whose data stop after 1000 of 200,000 declared samples.
  EntryLayout cut;
  cut.samples = walk(200000, 99);
  const std::vector<std::string> lines = entry_lines(cut);
  const std::size_t header = line_number(cut, "  200000");
  ASSERT_GT(header, 0u);
  text += join_lines(std::vector<std::string>(lines.begin(), lines.begin() + header + 100));

  std::string path = write_temp_file("entries_of_every_size.v0", text);
  v0_multiplexor vmx(&path[0]);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr) << i;
    ASSERT_EQ(e->getNumSamples(), static_cast<int>(expected[i].size()));
    ASSERT_NE(e->getData(), nullptr) << i;
    const std::vector<int> got(e->getData(), e->getData() + e->getNumSamples());
    EXPECT_TRUE(got == expected[i]) << "entry " << i << " of " << expected[i].size() << " samples";
  }
  v0seed_test::CapturedMessages messages;
  EXPECT_THROW(vmx.getNext(), v0_cosmos::format_exception);
}

}  // namespace

namespace {

// An entry of one value a line ((1I8)): n values declared, then the given
// data lines (and the end-of-data line when the data are complete).
std::string one_value_a_line(int n, const std::vector<std::string>& data, bool complete) {
  EntryLayout s;
  s.samples.clear();
  s.data_header = "   " + std::to_string(n) +
                  " raw accel.   pts, approx    0 secs, units=counts (50),Format=(1I8)";
  std::vector<std::string> lines = entry_lines(s);
  lines.pop_back();  // the end-of-data line
  lines.insert(lines.end(), data.begin(), data.end());
  if (complete) lines.push_back(s.end);
  return join_lines(lines);
}

// The file reader converts runs of (1I8) lines in one go, up to the room its
// sample array has; with lines of other shapes among them, more values than
// the array's first room and data that stop short, it must give what the
// parse line by line gives.
TEST(Multiplexor, OneValueALineReadsAsLineByLine) {
  std::vector<std::string> data;
  for (int v : walk(70000, 11)) {
    char field[16];
    std::snprintf(field, sizeof field, "%8d", v);
    data.push_back(field);
  }
  const char* const odd[] = {"  5", "     12x", "    -7\r", "12345678901", "", "\t    -99"};
  for (std::size_t i = 0; i < sizeof odd / sizeof odd[0]; ++i) data[i * 12007 + 3] = odd[i];
  data[65535] = "   65536";  // the last value of the array's first room
  data[65536] = "  65537x";  // and the first beyond it, of another shape

  for (const bool complete : {true, false}) {
    const std::string text =
        complete ? one_value_a_line(70000, data, true)
                 : one_value_a_line(70000, {data.begin(), data.begin() + 66000}, false);
    const ParseOutcome line_by_line = parse_text(text);
    std::string path = write_temp_file("one_value_a_line.v0", text);
    v0_multiplexor vmx(&path[0]);
    if (complete) {
      ASSERT_TRUE(line_by_line.result);
      v0_cosmos* e = vmx.getNext();
      ASSERT_NE(e, nullptr);
      ASSERT_NE(e->getData(), nullptr);
      ASSERT_EQ(e->getNumSamples(), 70000);
      const std::vector<int> got(e->getData(), e->getData() + 70000);
      const std::vector<int> want(line_by_line.entry->getData(),
                                  line_by_line.entry->getData() + 70000);
      EXPECT_TRUE(got == want);
      EXPECT_EQ(got[3], 5);
      EXPECT_EQ(got[12007 + 3], 12);
      EXPECT_EQ(got[65535], 65536);
      EXPECT_EQ(got[65536], 65537);
    } else {
      ASSERT_TRUE(line_by_line.threw);
      try {
        vmx.getNext();
        ADD_FAILURE() << "no exception";
      } catch (const v0_cosmos::format_exception& ex) {
        EXPECT_EQ(std::string(ex.err_string), line_by_line.thrown);
      }
    }
  }
}

}  // namespace

namespace {

// A reader takes over the sample storage of the reader before it: a small
// entry after a large one, and a large one after that, in files of their
// own, must each hold exactly their own samples.
TEST(Multiplexor, SampleStoragePassesFromFileToFileWithoutItsSamples) {
  const std::size_t sizes[] = {300000, 3, 70000};
  for (std::size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
    EntryLayout s;
    s.samples = walk(sizes[i], static_cast<int>(i) + 40);
    std::string path =
        write_temp_file("storage_file_" + std::to_string(i) + ".v0", join_lines(entry_lines(s)));
    v0_multiplexor vmx(&path[0]);
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr) << i;
    ASSERT_EQ(e->getNumSamples(), static_cast<int>(sizes[i]));
    ASSERT_NE(e->getData(), nullptr) << i;
    const std::vector<int> got(e->getData(), e->getData() + e->getNumSamples());
    EXPECT_TRUE(got == s.samples) << "file " << i;
    EXPECT_EQ(vmx.getNext(), nullptr);
  }
}

}  // namespace
