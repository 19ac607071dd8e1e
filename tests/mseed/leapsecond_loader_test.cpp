// Loading the leap-second file: every failure, its message on standard error,
// the status and the entries that are kept.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "captured_messages.h"
#include "leap_file_fixture.h"
#include "leap_table_reset.h"
#include "v0seed/timescale.h"

namespace {

// Loads leap-second files with valid, damaged, expired or oversized content, and paths that cannot
// be read, and compares the status, the exact text on standard error and the number of entries
// kept. Most contents are rows of one table, which a single loop writes to a file and loads. The
// loaded table and its status are global and stay until reset_leap_second_table, so a test that
// loads more than once resets in between. The last tests go through init_wavepack, where the
// status meets the error mode.
const char kValid[] = "# VALID TO: 2100-01-01\n";
const char kJune1972[] = "Leap 1972 Jun 30 23:59:60 + S\n";
const char kDec1972[] = "Leap 1972 Dec 31 23:59:60 + S\n";
const char kDec1973[] = "Leap 1973 Dec 31 23:59:60 + S\n";

// Replaces every '@' of a message with the path of the file.
std::string with_path(std::string text, const std::string& path) {
  // Goes on behind the inserted path. Searching from the start again would never end with a path
  // that itself contains '@'.
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + path.size())) {
    text.replace(at, 1, path);
  }
  return text;
}

// A status of 0 is a load without messages, 1 a warning, -1 an unusable file or validity date, and
// -4 a line that stops the load. entries is the count left in the table afterwards, for failed
// loads too.
struct FileCase {
  const char* name;
  std::string text;
  int status;
  const char* message;  // '@' stands for the path
  int entries;
};

}  // namespace

using LeapsecondLoaderTest = LeapFileTest;

TEST_F(LeapsecondLoaderTest, FileContents) {
  std::string too_many = kValid;
  for (int year = 1972; year <= 2072; ++year) {
    too_many += "Leap " + std::to_string(year) + " Dec 31 23:59:60 + S\n";
  }
  // 254 characters of comment, then an entry on the same line: two reads.
  const std::string long_line = "#" + std::string(253, 'x') + kJune1972;

  const FileCase cases[] = {
      {"valid two entries", std::string(kValid) + kJune1972 + kDec1972, 0, "", 2},
      {"only comments", "# leap seconds\n#\n\n# VALID TO\n", 0, "", 0},
      {"empty", "", 0, "", 0},
      {"validity line without entries is not checked", "# VALID TO: soon\n", 0, "", 0},
      {"too many entries", too_many, -4, "Error: too many leapsecond entries - line 102\n", 100},
      {"short line stops the load",
       std::string(kValid) + kJune1972 + "Leap 1972 Dec 31 23:59:60 +\n" + kDec1973, -4,
       "Error: invalid leapsecond line - line 3\n", 1},
      {"bad correction", std::string(kValid) + kJune1972 + "Leap 1972 Dec 31 23:59:60 * S\n", -4,
       "Error: invalid leapsecond correction - line 3\n", 1},
      {"out of order", std::string(kValid) + kDec1972 + kJune1972, -4,
       "Error: leapsecond table not in increasing time order.\n"
       "Leap 1972 Jun 30 23:59:60 + S\n",
       1},
      {"equal instants are in order", std::string(kValid) + kJune1972 + kJune1972, 0, "", 2},
      {"expired", std::string("# VALID TO 2000-01-01\n") + kJune1972, -1,
       "Error: EXPIRED leap second file: @\n", 1},
      {"unparsable validity date", std::string("# VALID TO = next year\n") + kJune1972, -1,
       "Error: determining # VALID TO date in leap second file: @\n", 1},
      {"nothing after the marker", std::string("# VALID TO:  \n") + kJune1972, -1,
       "Error: determining # VALID TO date in leap second file: @\n", 1},
      {"CRLF lines", "# VALID TO: 2100-01-01\r\nLeap 1972 Jun 30 23:59:60 + S\r\n", -1,
       "Error: determining # VALID TO date in leap second file: @\n", 1},
      {"no validity line", std::string(kJune1972) + kDec1972, 1,
       "Warning:  Leap second file missing '# VALID TO' line: @\n", 2},
      {"blank-only line is an entry line", std::string(kValid) + kJune1972 + "   \n" + kDec1972, -4,
       "Error: invalid leapsecond line - line 3\n", 1},
      {"trailing blanks before the end of the file", std::string(kValid) + kJune1972 + "   ", 0, "",
       1},
      {"later validity line replaces an earlier one",
       std::string("# VALID TO 2100-01-01\n") + kJune1972 + "# VALID TO 2000-01-01\n", -1,
       "Error: EXPIRED leap second file: @\n", 1},
      {"month names ignore case",
       std::string(kValid) + "Leap 1972 JUN 30 23:59:60 + S\n" + "leap 1972 dec 31 23:59:60 +1 x\n",
       0, "", 2},
      {"month name not in the calendar", std::string(kValid) + "Leap 1972 June 30 23:59:60 + S\n",
       -4, "Error: invalid leapsecond line - line 2\n", 0},
      {"number beyond the int range",
       std::string(kValid) + "Leap 99999999999 Jun 30 23:59:60 + S\n", -4,
       "Error: invalid leapsecond line - line 2\n", 0},
      {"over-long word",
       std::string(kValid) + kJune1972 + "Leap 1972 December1234567890 31 23:59:60 + S\n", -4,
       "Error: invalid leapsecond line, word longer than 15 characters - line 3\n", 1},
      {"word of 15 characters fits",
       std::string(kValid) + "LeapLeapLeapLea 1972 Jun 30 23:59:60 + S\n", 0, "", 1},
      {"line longer than a read comes in pieces", std::string(kValid) + long_line + "Leap 1973\n",
       -4, "Error: invalid leapsecond line - line 4\n", 1},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A load happens only once per table, so without the reset the later cases would see the
    // result of the first.
    reset_leap_second_table();
    const std::string path = write_file("leapseconds", c.text);
    EXPECT_EQ(load_from(path), c.status);
    EXPECT_EQ(messages_, with_path(c.message, path));
    // A line error keeps the entries before it, and a bad or expired validity date drops none.
    EXPECT_EQ(lstable.nleapseconds, c.entries);
  }
}

TEST_F(LeapsecondLoaderTest, EntryFieldsAndValidity) {
  // Also covers an equals sign after the marker, a date with a time of day, and tabs between the
  // words.
  ASSERT_EQ(load_text("# VALID TO = 2100-01-01T00:00:00Z\n"
                      "Leap\t2016\tDec\t31\t23:59:60\t+\tS\n"
                      "Leap 2020 Jun 30 23:59:59 - S\n"),
            0);
  ASSERT_EQ(lstable.nleapseconds, 2);
  EXPECT_STREQ(lstable.valid_to, "2100-01-01T00:00:00Z");
  // 2100-01-01 is 47482 days after 1970-01-01, and 47482 * 86400 = 4102444800.
  EXPECT_EQ(lstable.expires, 4102444800);
  const LEAPSECOND_ENTRY& inserted = lstable.entries[0];
  EXPECT_EQ(inserted.leap_value, 1);
  EXPECT_EQ(inserted.exttime.year, 2016);
  EXPECT_EQ(inserted.exttime.doy, 366);
  EXPECT_EQ(inserted.exttime.month, 12);
  EXPECT_EQ(inserted.exttime.day, 31);
  EXPECT_EQ(inserted.exttime.second, 60);
  EXPECT_EQ(inserted.inttime.year, 2016);
  // 365 * 86400 + 86400; in a year without this entry the same value would be the first second of
  // the next one.
  EXPECT_EQ(inserted.inttime.second, 366 * 86400);  // not normalised into 2017
  const LEAPSECOND_ENTRY& removed = lstable.entries[1];
  EXPECT_EQ(removed.leap_value, -1);
  EXPECT_EQ(removed.exttime.doy, 182);  // 2020 is a leap year
  // 181 * 86400 + 86399. The count starts anew with each year, so the second inserted in 2016 adds
  // nothing here.
  EXPECT_EQ(removed.inttime.second, 182 * 86400 - 1);
}

TEST_F(LeapsecondLoaderTest, PathsThatAreNoUsableFile) {
  // A directory is an error, while a file that cannot be opened, as in the next case, is only a
  // warning.
  EXPECT_EQ(load_from(dir_), -1);
  EXPECT_EQ(messages_, "Error: invalid leapsecond file " + dir_ + "\n");
  EXPECT_EQ(lstable.nleapseconds, 0);

  reset_leap_second_table();
  const std::string missing = dir_ + "/missing";
  EXPECT_EQ(load_from(missing), 1);
  EXPECT_EQ(messages_, "Warning: unable to open leap second file: " + missing + "\n");

  reset_leap_second_table();
  // Accepted although it is not a regular file: it gives an empty table, no message and status 0.
  EXPECT_EQ(load_from("/dev/null"), 0);
  EXPECT_EQ(messages_, "");
  EXPECT_EQ(lstable.nleapseconds, 0);

  reset_leap_second_table();
  const std::string longest(4095, '/');  // a path of 4095 characters still fits
  // Repeated slashes name the root directory, so the message for a directory shows that the full
  // path was looked up.
  EXPECT_EQ(load_from(longest), -1);
  EXPECT_EQ(messages_, "Error: invalid leapsecond file " + longest + "\n");

  reset_leap_second_table();
  // One character more is refused with the status of a file that cannot be opened, and the message
  // leaves the path out.
  EXPECT_EQ(load_from(longest + "/"), 1);
  EXPECT_EQ(messages_,
            "Warning: unable to open leap second file: the LEAPSECONDS value is longer than 4095 "
            "characters\n");
  EXPECT_EQ(lstable.nleapseconds, 0);
}

// The open succeeds and only the read fails, so the loader has to tell a read error from an empty
// file. The path exists on Linux.
TEST_F(LeapsecondLoaderTest, ReadErrorIsReported) {
  // The process's own memory file opens as a regular file but fails to read at offset 0.
  EXPECT_EQ(load_from("/proc/self/mem"), -1);
  EXPECT_EQ(messages_, "Error: reading leap second file: /proc/self/mem\n");
}

TEST_F(LeapsecondLoaderTest, DefaultPathWhenLeapsecondsIsUnset) {
  // Has to come before the load, which takes the default path only when the variable is unset.
  unsetenv("LEAPSECONDS");
  v0seed_test::CapturedMessages messages;
  const int status = init_leap_second_table();
  const std::string err = messages.text();
  // The expected text is built from this macro, so it must name the same path as the loader's own
  // default.
  if (access(V0SEED_LEAPSECONDS_DEFAULT_FOR_TESTS, F_OK) != 0) {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, std::string("Warning: unable to open leap second file: ") +
                       V0SEED_LEAPSECONDS_DEFAULT_FOR_TESTS + "\n");
  } else {
    // What an existing file holds depends on the system, so only its path is looked for and the
    // status is left open.
    EXPECT_NE(err.find(V0SEED_LEAPSECONDS_DEFAULT_FOR_TESTS), std::string::npos);
  }
}

TEST_F(LeapsecondLoaderTest, LoadsOnceAndReportsThroughInitWavepack) {
  const std::string path =
      write_file("leapseconds", std::string("# VALID TO 2000-01-01\n") + kJune1972);
  setenv("LEAPSECONDS", path.c_str(), 1);
  {
    v0seed_test::CapturedMessages messages;
    // The status of the load comes back through init_wavepack, ahead of the requested mode.
    EXPECT_EQ(init_wavepack(1), -1);
    EXPECT_EQ(messages.text(), "Error: EXPIRED leap second file: " + path + "\n");
  }
  EXPECT_EQ(lstable.nleapseconds, 1);  // the entries of an expired file are used all the same
  EXPECT_EQ(sec_per_year(1972), 366 * 86400 + 1);

  // A second call reads nothing and prints nothing.
  write_file("leapseconds", std::string(kValid) + kJune1972 + kDec1972);
  {
    v0seed_test::CapturedMessages messages;
    // The file now has a valid date and two entries, so a second read would give 0. The -1 is the
    // status remembered from the first load.
    EXPECT_EQ(init_leap_second_table(), -1);
    EXPECT_EQ(init_wavepack(7), -1);
    // The mode is 1 after this call and not the 7 that was passed.
    EXPECT_EQ(wavepack_op_mode, 1);
    EXPECT_EQ(messages.text(), "");
  }
  EXPECT_EQ(lstable.nleapseconds, 1);

  // Warnings give the error mode back.
  reset_leap_second_table();
  setenv("LEAPSECONDS", (dir_ + "/missing").c_str(), 1);
  {
    v0seed_test::CapturedMessages messages;
    EXPECT_EQ(init_wavepack(1), 1);
  }
  // Without this the warning of the missing file would still stand and /dev/null would not be
  // read.
  reset_leap_second_table();
  setenv("LEAPSECONDS", "/dev/null", 1);
  EXPECT_EQ(init_wavepack(0), 0);
  EXPECT_EQ(wavepack_op_mode, 0);
  // The mode is global and outlives the test. Left at 0, it could let a line error in a later test
  // end the whole test program.
  wavepack_op_mode = 1;
}

using LeapsecondLoaderDeathTest = LeapFileTest;

TEST_F(LeapsecondLoaderDeathTest, LineErrorInErrorModeZeroEndsTheProcess) {
  const std::string path = write_file("leapseconds", std::string(kValid) + "Leap 1972 Jun 30\n");
  setenv("LEAPSECONDS", path.c_str(), 1);
  // The statement runs in a child process, so only the child ends; it sees the LEAPSECONDS value
  // set before. The same kind of line gives status -4 in FileContents, where the process goes on.
  // The anchors in the pattern require this message to be the whole output.
  EXPECT_EXIT(init_wavepack(0), testing::ExitedWithCode(1),
              "^Error: invalid leapsecond line - line 2\n$");
}
