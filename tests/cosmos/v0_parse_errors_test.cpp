// Every text a malformed entry throws, every path on which the parser returns
// false, and entries whose declared counts the file cannot back up.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <ostream>
#include <string>

#include "v0_test_entry.h"

namespace {

// Line numbers of the template entry (13 text lines, 10 integer-array lines,
// 25 real-array lines, one comment, two data lines).
constexpr std::size_t kIntCountLine = 14;
constexpr std::size_t kRealCountLine = 25;
// 25 real-array lines follow the count on 25, taking up 26 to 50.
constexpr std::size_t kCommentCountLine = 51;
constexpr std::size_t kDataHeaderLine = 53;

// The text is held as a function, so an entry is built only when the test body calls it. The
// thrown text must match to the last character, including double spaces and trailing newlines.
struct ThrowCase {
  const char* name;
  std::function<std::string()> text;
  std::string thrown;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ThrowCase. Without it a failure would show the parameter as raw bytes instead of the case's
// name.
void PrintTo(const ThrowCase& c, std::ostream* os) {
  *os << c.name;
}

// Keeps the first n lines of the unchanged template, so line n + 1 is the first one the parser
// misses. That is why the cases pass the number of the wanted line less one: cut(kIntCountLine -
// 1) keeps 13 lines and the integer count is gone.
std::string cut(std::size_t n) {
  return first_lines(EntryLayout(), n);
}

// The change works on a fresh layout before the lines are made from it, so no case sees another's
// edits. Joining with s.eol lets a change of the line ending take effect as well.
std::string with(const std::function<void(EntryLayout&)>& change) {
  EntryLayout s;
  change(s);
  return join_lines(entry_lines(s), s.eol);
}

// Overwrites the two characters at offset 46, where the first line declares its number of text
// lines. A short count needs its leading blank, as in " 1", to keep the line's length; a longer
// one such as "2000000000" pushes the rest of the line eight places to the right.
std::string line1_declaring(const char* n) {
  std::string l = EntryLayout().line1;
  return l.replace(46, 2, n);
}

// Neither time is followed by a zone. The text is used both as the entry's comment and inside the
// expected message, which quotes the line in full, so the two can't drift apart.
const char* kTimespanWithoutZone = "|# 2024/03/15, 08:31:07 to 2024/03/15, 08:41:07";

class ThrownTexts : public testing::TestWithParam<ThrowCase> {};

// Each malformed entry must report through the exception alone: an empty message text shows that
// the parser did not also write the error out.
TEST_P(ThrownTexts, ThrowsTheTextAndWritesNothing) {
  const ThrowCase& c = GetParam();
  const ParseOutcome o = parse_text(c.text());
  // An assertion rather than an expectation, since the thrown text means nothing when the parse
  // returned. The result and the messages are printed to show how it ended instead.
  ASSERT_TRUE(o.threw) << "result " << o.result << "; messages: " << o.messages;
  EXPECT_EQ(o.thrown, c.thrown);
  EXPECT_EQ(o.messages, "");
}

// The lambda at the end turns each case's name into the last part of its test name. GoogleTest
// wants these unique within the suite and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    MalformedEntries, ThrownTexts,
    testing::Values(
        ThrowCase{"first_line_declares_one_text_line",
                  [] { return with([](EntryLayout& s) { s.line1 = line1_declaring(" 1"); }); },
                  "Error: First line of test.v0 did not indicate number of text lines."},
        ThrowCase{"first_line_declares_no_text_lines",
                  [] { return with([](EntryLayout& s) { s.line1 = "Raw acceleration counts"; }); },
                  "Error: First line of test.v0 did not indicate number of text lines."},
        ThrowCase{"second_line_missing", [] { return cut(1); },
                  "Error: Second line of this V0 entry was empty."},
        ThrowCase{"third_line_missing", [] { return cut(2); },
                  "Error: Third line of this V0 entry was empty."},
        ThrowCase{"fourth_line_missing", [] { return cut(3); },
                  "Error: Fourth line of this V0 entry was empty."},
        ThrowCase{"fifth_line_missing", [] { return cut(4); },
                  "Error: Fifth line of this V0 entry was empty."},
        ThrowCase{"sixth_line_missing", [] { return cut(5); },
                  "Error: 6th line of this V0 entry was empty."},
        ThrowCase{"seventh_line_missing", [] { return cut(6); },
                  "Error: 7th line of this V0 entry was empty."},
        ThrowCase{"eighth_text_line_missing", [] { return cut(7); },
                  "Error: Text Line# 8 of test.v0 was blank."},
        ThrowCase{"sixteenth_of_twenty_text_lines_missing",
                  [] {
                    // The template's 13 text lines and 7 extra ones make up the 20 declared.
                    // Keeping 15 of them makes the 16th the first to be missing, which checks that
                    // the number in the message is counted and not fixed.
                    EntryLayout s;
                    s.line1 = line1_declaring("20");
                    s.extra_text_lines = 7;
                    return first_lines(s, 15);
                  },
                  "Error: Text Line# 16 of test.v0 was blank."},
        ThrowCase{"last_text_line_missing", [] { return cut(12); },
                  "Error: 13th line (unkown values line) of this V0 entry was empty."},
        ThrowCase{"integer_count_line_missing", [] { return cut(kIntCountLine - 1); },
                  "Error: 14th line (integer count) of this V0 entry was empty."},
        ThrowCase{"integer_array_short", [] { return cut(kIntCountLine + 6); },
                  "Error: Problem reading Integer Array, short read."},
        ThrowCase{"real_count_line_missing", [] { return cut(kRealCountLine - 1); },
                  "Error:  Line holding real array count of this V0 entry was empty."},
        ThrowCase{"real_array_short", [] { return cut(kRealCountLine + 24); },
                  "Error: Problem reading Real Array, short read."},
        ThrowCase{"comment_count_line_missing", [] { return cut(kCommentCountLine - 1); },
                  "Error:  Line holding comments of this V0 entry was empty."},
        ThrowCase{"comment_line_missing", [] { return cut(kCommentCountLine); },
                  "Error: Problem comment lines; short read."},
        ThrowCase{"dataless_timespan_without_zone",
                  [] {
                    // The comment list is replaced, not added to, so the line without a zone is
                    // the only comment in the entry.
                    return with([](EntryLayout& s) {
                      s.line2 = "Dataless channel";
                      s.comments = {kTimespanWithoutZone};
                    });
                  },
                  std::string("Error: Dataless timespan for channel 1 not formatted correctly: "
                              "\nLine:") +
                      kTimespanWithoutZone + "\n\n"},
        ThrowCase{"data_header_missing", [] { return cut(kDataHeaderLine - 1); },
                  "Error: Problem reading Data Header, short read."},
        ThrowCase{"zero_samples",
                  [] {
                    // The Format is kept so that the header still matches and the parser gets as
                    // far as the count. A header without it ends in a false result instead of an
                    // exception, as ADataHeaderWithoutFormatIsReportedAsNoMatch shows.
                    return with([](EntryLayout& s) {
                      s.data_header = "       0 raw accel.   pts, Format=(10I8)";
                    });
                  },
                  "Error: Data description line of test.v0  for channel 1 indicated number of "
                  "samples as 0\n"},
        ThrowCase{"data_array_short", [] { return cut(kDataHeaderLine + 1); },
                  "Error: Problem reading Data Array, short read."},
        ThrowCase{"end_of_data_missing", [] { return cut(kDataHeaderLine + 2); },
                  "End of data marker missing for channel 1"},
        ThrowCase{"end_of_data_in_lower_case",
                  [] { return with([](EntryLayout& s) { s.end = "end-of-data"; }); },
                  "End of data marker malformed for channel 1"},
        ThrowCase{"end_of_data_cut_short",
                  [] { return with([](EntryLayout& s) { s.end = "End-of-dat"; }); },
                  "End of data marker malformed for channel 1"},
        // Field layouts that cannot be cut out of a line.
        ThrowCase{"integer_array_on_zero_lines",
                  [] {
                    // A valid (10I8) does not rescue a count of 0 lines: the line count is refused
                    // even though the Format alone would describe the fields.
                    return with([](EntryLayout& s) {
                      s.int_count =
                          " 100 Integer-header values follow on   0 lines, Format = (10I8)";
                    });
                  },
                  "Error: Integer array count line declares 0 lines, which leaves no field "
                  "layout."},
        ThrowCase{"integer_array_on_200_lines_without_format",
                  [] {
                    // Without a Format the layout has to come from the counts, and 100 values on
                    // 200 lines give 100 / 200 = 0 values per line in integer division.
                    return with([](EntryLayout& s) {
                      s.int_count = " 100 Integer-header values follow on 200 lines";
                    });
                  },
                  "Error: Integer array count line declares 200 lines, which leaves no field "
                  "layout."},
        ThrowCase{"integer_array_on_negative_lines_without_format",
                  [] {
                    // Here the counts give 100 / -10 = -10 values per line, which is not 0, so it
                    // is the width that is refused. The -8 in the message agrees with 80
                    // characters divided by -10.
                    return with([](EntryLayout& s) {
                      s.int_count = " 100 Integer-header values follow on -10 lines";
                    });
                  },
                  "Error: Integer array count line gives a field width of -8; fields must be at "
                  "least 1 character wide."},
        ThrowCase{"integer_width_zero",
                  [] {
                    // The counts alone would give a usable layout of 10 values per line, so the
                    // error shows that the width written in the Format is the one checked.
                    return with([](EntryLayout& s) {
                      s.int_count =
                          " 100 Integer-header values follow on  10 lines, Format = (10I0)";
                    });
                  },
                  "Error: Integer array count line gives a field width of 0; fields must be at "
                  "least 1 character wide."},
        ThrowCase{"integer_fields_beyond_the_line",
                  [] {
                    // 10 fields of 26 characters need 260, just over the 257 that a line may hold.
                    return with([](EntryLayout& s) {
                      s.int_count =
                          " 100 Integer-header values follow on  10 lines, Format = (10I26)";
                    });
                  },
                  "Error: Integer array count line gives 10 fields of width 26, which do not fit "
                  "a line of 257 characters."},
        ThrowCase{"real_array_on_zero_lines",
                  [] {
                    return with([](EntryLayout& s) {
                      s.real_count =
                          " 100 Real-header values follow on   0 lines, Format =(4F20.10)";
                    });
                  },
                  "Error: Real array count line declares 0 lines, which leaves no field layout."},
        ThrowCase{"real_width_negative",
                  [] {
                    // The minus sign has to be read as part of the width for the message to give
                    // -5.
                    return with([](EntryLayout& s) {
                      s.real_count =
                          " 100 Real-header values follow on  25 lines, Format =(4F-5.1)";
                    });
                  },
                  "Error: Real array count line gives a field width of -5; fields must be at "
                  "least 1 character wide."},
        ThrowCase{"data_zero_values_per_line",
                  [] {
                    // The data header has no line count, so the zero comes from the Format itself
                    // and the message speaks of values per line.
                    return with([](EntryLayout& s) {
                      s.data_header = "      12 raw accel.   pts, Format=(0I8)";
                    });
                  },
                  "Error: Data header line declares 0 values per line, which leaves no field "
                  "layout."},
        ThrowCase{"data_width_zero",
                  [] {
                    return with([](EntryLayout& s) {
                      s.data_header = "      12 raw accel.   pts, Format=(10I0)";
                    });
                  },
                  "Error: Data header line gives a field width of 0; fields must be at least 1 "
                  "character wide."},
        ThrowCase{"data_fields_beyond_the_line",
                  [] {
                    // 10 fields of 80 characters need 800, far beyond the 257 of a line.
                    return with([](EntryLayout& s) {
                      s.data_header = "      12 raw accel.   pts, Format=(10I80)";
                    });
                  },
                  "Error: Data header line gives 10 fields of width 80, which do not fit a line "
                  "of 257 characters."}),
    [](const testing::TestParamInfo<ThrowCase>& i) { return std::string(i.param.name); });

// False with neither exception nor message is the mark of a true end of file. The file reader
// depends on it to return null without reporting that it stopped early.
TEST(ParseFalse, AnEmptyStreamEndsTheFileSilently) {
  const ParseOutcome o = parse_text("");
  EXPECT_FALSE(o.result);
  EXPECT_FALSE(o.threw);
  EXPECT_EQ(o.messages, "");
}

// The result is false here too, and only the message sets it apart from the end of the file. The
// reader's test for an entry given up on expects the same text.
TEST(ParseFalse, ADataHeaderWithoutFormatIsReportedAsNoMatch) {
  const ParseOutcome o = parse_text(with([](EntryLayout& s) {
    s.data_header = "      12 raw accel.   pts, approx    0 secs, units=counts (50)";
  }));
  EXPECT_FALSE(o.result);
  EXPECT_FALSE(o.threw);
  EXPECT_EQ(o.messages, "Error executing data header regexp: No match\n");
}

// The line names both instruments but gives no number for either, so both lookups fail, the
// recorder's first. Missing serials are no reason to drop the entry, and the result stays true.
TEST(ParseWarnings, MissingSerialNumbersAreReportedAndParsingGoesOn) {
  const ParseOutcome o = parse_text(with([](EntryLayout& s) {
    s.line7 = "Recorder: K2  serial ? ( 3 Chns of   3 at Sta) Sensor: Episensor             ";
  }));
  EXPECT_TRUE(o.result);
  EXPECT_EQ(o.messages,
            "recorder serial number not found in char header line 7\n"
            "sensor serial number not found in char header line 7\n");
  // These are read from outside the parsed entry, so the checks also catch a serial number left
  // behind by an entry parsed earlier in the same process.
  EXPECT_STREQ(loggerSerial, "");
  EXPECT_STREQ(sensorSerial, "");
}

// Peak resident size of this process in kilobytes.
long peak_kb() {
  // The value is a high-water mark that never falls while the process runs, so a difference of two
  // calls gives only the growth beyond the earlier peak. Linux counts ru_maxrss in kilobytes, the
  // unit the limit in the test below is written in.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Unlike ThrowCase this holds a change to the layout rather than finished text, so the test can
// build the layout before it takes its first memory reading.
struct HugeCountCase {
  const char* name;
  std::function<void(EntryLayout&)> change;
  std::string thrown;
};
void PrintTo(const HugeCountCase& c, std::ostream* os) {
  *os << c.name;
}

class HugeDeclaredCounts : public testing::TestWithParam<HugeCountCase> {};

// A count of two thousand million in a file of a few kilobytes reads what is
// there and ends in the short read, with memory in proportion to the file.
TEST_P(HugeDeclaredCounts, EndInTheShortReadWithoutHugeMemory) {
  EntryLayout s;
  GetParam().change(s);
  const long before = peak_kb();
  const ParseOutcome o = parse_text(join_lines(entry_lines(s), s.eol));
  ASSERT_TRUE(o.threw);
  EXPECT_EQ(o.thrown, GetParam().thrown);
  // The limit is 64 MB in kilobytes. Two thousand million samples of four bytes would fill about
  // 7.8 million kilobytes, so storage filled to the declared count would go far past it.
  EXPECT_LT(peak_kb() - before, 64 * 1024);
  // Samples read before the data ran out must not be offered as if the entry were complete. The
  // cases that fail ahead of the data have none to offer either.
  EXPECT_EQ(o.entry->getData(), nullptr);
}

// The count used in these cases, 2,000,000,000, still fits a signed 32-bit integer, whose largest
// value is 2,147,483,647. The parser therefore meets a huge count and not an overflowed one.
INSTANTIATE_TEST_SUITE_P(
    TinyFile, HugeDeclaredCounts,
    testing::Values(
        HugeCountCase{
            "samples",
            [](EntryLayout& s) { s.data_header = "2000000000 raw accel.   pts, Format=(10I8)"; },
            "Error: Problem reading Data Array, short read."},
        HugeCountCase{
            "samples_one_per_line",
            [](EntryLayout& s) { s.data_header = "2000000000 raw accel.   pts, Format=(1I8)"; },
            "Error: Problem reading Data Array, short read."},
        HugeCountCase{"comment_lines",
                      [](EntryLayout& s) {
                        s.comment_count =
                            "2000000000 Comment line(s) follow, each starting with a |";
                      },
                      "Error: Problem comment lines; short read."},
        HugeCountCase{"integer_array_lines",
                      [](EntryLayout& s) {
                        // The Format is needed here. Without it 100 values on 2,000,000,000 lines
                        // would come to 0 per line, and the entry would end in the field layout
                        // error before any array line was read.
                        s.int_count =
                            " 100 Integer-header values follow on 2000000000 lines, Format = (1I8)";
                      },
                      "Error: Problem reading Integer Array, short read."},
        HugeCountCase{"real_array_lines",
                      [](EntryLayout& s) {
                        // As with the integer array, the Format supplies the layout so that the
                        // parser goes on to read lines until the file runs out.
                        s.real_count =
                            " 100 Real-header values follow on 2000000000 lines, Format =(1F20.10)";
                      },
                      "Error: Problem reading Real Array, short read."},
        HugeCountCase{"text_lines", [](EntryLayout& s) { s.line1 = line1_declaring("2000000000"); },
                      // The whole 57-line entry is read as text lines.
                      "Error: Text Line# 57 of test.v0 was blank."}),
    [](const testing::TestParamInfo<HugeCountCase>& i) { return std::string(i.param.name); });

}  // namespace
