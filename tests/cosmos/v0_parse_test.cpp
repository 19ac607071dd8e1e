// What the parser takes from a well-formed entry.
#include <gtest/gtest.h>

#include <cmath>

#include <ostream>
#include <string>

#include "captured_messages.h"
#include "v0_test_entry.h"

namespace {

std::string line1_declaring(const char* n) {
  std::string l = EntryLayout().line1;
  return l.replace(46, 2, n);
}

TEST(Parse, ReadsTheTemplateEntry) {
  EntryLayout s;
  auto e = parse_ok(s);
  // A null entry has to stop the test here, since the checks below dereference e.
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->isDataless());
  EXPECT_FALSE(e->haveSCNL());
  EXPECT_STREQ(e->getNetworkCode(), "CE");
  EXPECT_STREQ(e->getStationCode(), "EX01");
  EXPECT_STREQ(e->getStationDescription(), "Test Hill Array");
  EXPECT_STREQ(e->getRealFormatPrintf(), "%20.10f");
  EXPECT_EQ(e->getUnknownIntVal(), -999);
  EXPECT_EQ(e->getUnknownRealVal(), -999.0);
  EXPECT_EQ(e->getStartYear(), 2024);
  EXPECT_EQ(e->getStartYDay(), 75);
  EXPECT_EQ(e->getStationNumber(), 24601);
  EXPECT_EQ(e->getCOSMOSversion(), 120);
  EXPECT_DOUBLE_EQ(e->getUnknownRealVal(), -999.0);
  // Comment text keeps its line end, unlike the header lines, whose getters return them without
  // it.
  EXPECT_STREQ(e->getCommentLines(), "| made for a test\n");
  EXPECT_STREQ(loggerSerial, "1234 ( 3");  // the field from the serial number on
  EXPECT_STREQ(sensorSerial, "5678");
  ASSERT_EQ(e->getNumSamples(), static_cast<int>(s.samples.size()));
  // The vector below is built straight from the pointer and the count, so both are asserted first;
  // a null pointer or a count too large would read outside the array.
  ASSERT_NE(e->getData(), nullptr);
  EXPECT_EQ(std::vector<int>(e->getData(), e->getData() + e->getNumSamples()), s.samples);
}

// Text line 6 without its line end, and the slots of the two arrays by number; a slot
// outside the arrays reads as the entry's missing-value marker.
TEST(Parse, CoordinatesLineAndHeaderSlots) {
  // A fresh record gives an empty string here, not null, so callers may read it before any parse.
  EXPECT_STREQ(v0_cosmos().getCoordinatesLine(), "");
  EntryLayout s;
  s.line6 = "Coords: 37.8632 -122.2769  Site Geology:";
  // The entry's own marker becomes -9999 while the template's unused slots still hold -999. That
  // tells the two sources apart below: integer slot 99 is inside the array and reads -999, while
  // slots -1 and 100 are outside and read -9999.
  s.unknown_line =
      "Values used when parameter of data value is unknown/unspecified: -9999, -9999.000";
  s.ints[19] = 30;
  s.ints[54] = 90;
  s.reals[0] = "37.86322";
  s.reals[99] = "2.5";
  s.eol = "\r\n";
  EXPECT_STREQ(parse_ok(s)->getCoordinatesLine(), s.line6.c_str());
  s.eol = "\n";
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->getCoordinatesLine(), s.line6.c_str());
  const struct {
    int slot;
    int integer;
    double real;
  } cases[] = {{0, 0, 37.86322},         {19, 30, -999.0},     {54, 90, -999.0},
               {99, -999, 2.5},          {-1, -9999, -9999.0}, {100, -9999, -9999.0},
               {1 << 30, -9999, -9999.0}};
  // Each slot number is put to both arrays. Slot 19 was set to 30 among the integers alone, so the
  // real array still shows -999 there. Slot 1 << 30 must be turned away by a range check, as
  // reading that far out would leave the array.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(e->getIntegerHeaderValue(c.slot), c.integer);
    EXPECT_DOUBLE_EQ(e->getRealHeaderValue(c.slot), c.real);
  }
  // A value is known unless it is the entry's marker, COSMOS's -999 or not finite.
  EXPECT_TRUE(e->isKnownReal(2.5));
  EXPECT_TRUE(e->isKnownReal(0.0));
  for (const double unknown : {-9999.0, -999.0, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    EXPECT_FALSE(e->isKnownReal(unknown)) << unknown;
  }
}

// Text lines 2 to 4 (the earthquake) without their line ends, LF or CRLF.
TEST(Parse, EarthquakeLines) {
  EXPECT_STREQ(v0_cosmos().getEarthquakeLine(), "");
  EntryLayout s;
  s.line2 = "Record of American Canyon Earthquake of Sun Aug 24, 2014 10:20 UTC";
  s.line3 = "Hypocenter: 38.21550 -122.31167 H= 11km Mw=6.0, Md=5.9(NC), Ml=5.6(NC)";
  s.line4 = "Origin: 2014/08/24 10:20:44 UTC (NCSN)";
  // Both line ends must give the same text; a carriage return left on the end would make the CRLF
  // round fail.
  for (const char* eol : {"\n", "\r\n"}) {
    s.eol = eol;
    const auto e = parse_ok(s);
    EXPECT_STREQ(e->getEarthquakeLine(), s.line2.c_str());
    EXPECT_STREQ(e->getHypocenterLine(), s.line3.c_str());
    EXPECT_STREQ(e->getOriginLine(), s.line4.c_str());
  }
}

TEST(Parse, CarriageReturnLineEndsReadTheSame) {
  EntryLayout s;
  s.eol = "\r\n";
  auto e = parse_ok(s);
  ASSERT_TRUE(e && e->getData());
  EXPECT_EQ(std::vector<int>(e->getData(), e->getData() + e->getNumSamples()), s.samples);
  EXPECT_STREQ(e->getStationDescription(), "Test Hill Array");
  // The comment text is the one place in this test where the carriage return survives: it is kept
  // as read, while the description above ends clean.
  EXPECT_STREQ(e->getCommentLines(), "| made for a test\r\n");
}

TEST(Parse, SamplesAreDecimalWithLeadingZeros) {
  EntryLayout s;
  s.data_header = "       4 raw accel.   pts, Format=(4I8)";
  // Samples written with zero padding and a would-be hex prefix.
  s.samples.clear();
  auto lines = entry_lines(s);
  // Four fields of eight columns with no blanks between them: 00000017, 00000009, 0x1f0000 and
  // -0000012. Read as decimal they give 17, 9, 0 and -12. With the base guessed from the prefix,
  // the first would be octal 15 and the third a hex number; in decimal the third stops at the x.
  // The line goes in ahead of the entry's last line, where samples belong.
  lines.insert(lines.end() - 1, "00000017000000090x1f0000-0000012");
  const ParseOutcome o = parse_text(join_lines(lines));
  ASSERT_TRUE(o.result) << o.thrown;
  ASSERT_NE(o.entry->getData(), nullptr);
  const int* d = o.entry->getData();
  EXPECT_EQ(d[0], 17);
  EXPECT_EQ(d[1], 9);
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[3], -12);
}

TEST(Parse, LastDataLineMayCarryFewerValues) {
  EntryLayout s;
  s.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  auto e = parse_ok(s);
  ASSERT_TRUE(e && e->getData());
  EXPECT_EQ(e->getNumSamples(), 11);
  EXPECT_EQ(e->getData()[10], 11);
}

TEST(Parse, ExtraValuesOnTheLastDataLineAreIgnored) {
  EntryLayout s;
  s.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The header declares 11 values but 12 are written. At ten to a line the second line holds 11
  // and 12, and the declared count ends the reading after the first of them.
  s.data_header = "      11 raw accel.   pts, Format=(10I8)";
  auto e = parse_ok(s);
  ASSERT_TRUE(e && e->getData());
  EXPECT_EQ(e->getNumSamples(), 11);
  EXPECT_EQ(e->getData()[10], 11);
}

TEST(Parse, TextLineCountFollowsTheFirstLine) {
  struct Case {
    const char* declared;
    int extra;
  };
  // Fewer than 8 declared still reads 8 text lines; 20 reads 20.
  for (const Case c : {Case{" 5", -5}, Case{" 8", -5}, Case{"20", 7}}) {
    EntryLayout s;
    s.line1 = line1_declaring(c.declared);
    auto lines = entry_lines(s);
    // The marker line is changed while it is still at index 12, before lines are removed or added
    // around it. Finding -77 afterwards shows that the parser stopped at the right text line.
    lines[12] = "Values used when parameter of data value is unknown/unspecified:   -77, -77.000";
    if (c.extra < 0) {
      // An extra of -5 erases indexes 7 to 11, so 13 text lines become 8 and the marker line moves
      // from index 12 to 7, the eighth line.
      lines.erase(lines.begin() + 7, lines.begin() + 7 - c.extra);
    } else {
      // Seven lines added at index 11 make 20 text lines, and the marker line moves from index 12
      // to 19, the last one declared.
      lines.insert(lines.begin() + 11, static_cast<std::size_t>(c.extra), "more text");
    }
    const ParseOutcome o = parse_text(join_lines(lines));
    EXPECT_TRUE(o.result) << c.declared << ": " << o.thrown;
    EXPECT_EQ(o.entry->getUnknownIntVal(), -77) << c.declared;
  }
}

TEST(Parse, MissingValueMarkersComeFromTheLastTextLine) {
  EntryLayout s;
  auto lines = entry_lines(s);
  // Index 12 is the thirteenth and last text line of the template. Both values differ from the
  // default -999, so a parser that ignored the line would fail.
  lines[12] = "Values used when parameter of data value is unknown/unspecified:  -123, -45.500";
  const ParseOutcome o = parse_text(join_lines(lines));
  ASSERT_TRUE(o.result);
  EXPECT_EQ(o.entry->getUnknownIntVal(), -123);
  EXPECT_DOUBLE_EQ(o.entry->getUnknownRealVal(), -45.5);
}

TEST(Parse, IntegerArrayOnThreeLinesOf34) {
  EntryLayout s;
  s.int_count = " 100 Integer-header values follow on   3 lines, Format = (34I7)";
  auto lines = entry_lines(s);
  std::vector<std::string> rows(3);
  for (int i = 0; i < 100; ++i) {
    // Seven columns and the terminating null. The widest value, 1099, has four digits, so nothing
    // is cut.
    char f[8];
    std::snprintf(f, sizeof f, "%7d", i == 53 ? 180 : 1000 + i);
    // Value i goes to row i / 34, which gives rows of 34, 34 and 32 values; slot 53 falls on the
    // second row.
    rows[static_cast<std::size_t>(i / 34)] += f;
  }
  // Indexes 14 to 23 are the template's ten integer lines, just after their count line at index
  // 13. The three new rows take their place, so the real-header count line still follows directly.
  lines.erase(lines.begin() + 14, lines.begin() + 24);
  lines.insert(lines.begin() + 14, rows.begin(), rows.end());
  const ParseOutcome o = parse_text(join_lines(lines));
  ASSERT_TRUE(o.result) << o.thrown;
  EXPECT_EQ(o.entry->getStageIndex(), 1000);
  EXPECT_EQ(o.entry->getStationNumber(), 1007);
  // Each value is 1000 plus its slot, so the result names the slot read: 1049 is slot 49, on the
  // second row. Slot 53 holds the orientation 180 instead, which gives HNN.
  EXPECT_EQ(o.entry->getChannelNumber(), 1049);
  EXPECT_STREQ(o.entry->getChannelCode(), "HNN");
}

TEST(Parse, IntegerWidthWithoutFormatLetterComesFromTheLineLength) {
  EntryLayout s;
  s.int_count = " 100 Integer-header values follow on  10 lines";  // width 80 / 10 = 8
  // Orientation 270 gives HNE. Slot 53 lies on the sixth line, so a wrong width would pick up
  // other columns here and in the start minute below.
  s.ints[53] = 270;
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  EXPECT_STREQ(e->getChannelCode(), "HNE");
  EXPECT_EQ(e->getStartMin(), 31);
}

TEST(Parse, RealFormatWithoutClosingParenthesisKeeps19Characters) {
  EntryLayout s;
  s.real_count = " 100 Real-header values follow on  25 lines, Format =(4F20.10 and the rest of it";
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  // The text after the letter F is kept up to 19 characters, "20.10 and the rest " with its last
  // blank. No closing f is added, as it is for the complete format in the template.
  EXPECT_STREQ(e->getRealFormatPrintf(), "%20.10 and the rest ");
}

TEST(Parse, LongRealFormatIsCutToFit) {
  EntryLayout s;
  s.real_count =
      " 100 Real-header values follow on  25 lines, Format "
      "=(4F20.10xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx)";
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  // What remains is 27 characters, the six of %20.10 and 21 of the x's; the rest of the format and
  // the closing f are dropped.
  EXPECT_EQ(std::string(e->getRealFormatPrintf()), "%20.10" + std::string(21, 'x'));
}

TEST(Parse, StationCodeAndNetworkFromTheFifthLine) {
  struct Case {
    const char* line5;
    const char* net;
    const char* station;  // null: none on the line, the station number stands in
    const char* description;
  };
  // In the second row the code is blank after its hyphen, so there is no station code, yet the two
  // blanks are still returned as the network. Its description loses the trailing spaces but keeps
  // the tab.
  const Case cases[] = {
      {"Statn No: 05-024601 Code:CE-EX01  CGS   Test Hill Array", "CE", "EX01", "Test Hill Array"},
      {"Statn No: 05-024601 Code:  - 123  CGS   Bay Bridge\t   ", "  ", nullptr, "Bay Bridge\t"},
      {"Statn No: 05-024601 Code:NP-1795 USGS   ", "NP", "1795", ""},
      {"Statn No: 05-024601 Code:NP", "NP", nullptr, ""},  // a short line: no stale bytes
  };
  for (const auto& c : cases) {
    EntryLayout s;
    s.line5 = c.line5;
    // CRLF puts a carriage return right after the short lines, where it must not end up in a code
    // or a description.
    s.eol = "\r\n";
    auto e = parse_ok(s);
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->getNetworkCode(), c.net) << c.line5;
    EXPECT_STREQ(e->getStationCode(), c.station ? c.station : "24601") << c.line5;
    EXPECT_STREQ(e->getStationDescription(), c.description) << c.line5;
  }
}

TEST(Parse, SerialNumbersAreMatchedInAnyCase) {
  EntryLayout s;
  s.line7 = "Recorder: K2  S/N AB-9 (3 Chns of   3 at Sta) Sensor: Episensor s/N 77-x\t    ";
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  // The text runs on past the serial number itself. Trailing spaces are dropped, but the inner
  // space here and the tab in the sensor's text stay.
  EXPECT_STREQ(loggerSerial, "AB-9 (3");
  EXPECT_STREQ(sensorSerial, "77-x\t");
}

// One set of comment lines and the codes expected from it. Where found is false, the expected
// codes are those the entry has without a tag. The name also becomes part of the test's name, so
// it must be unique and hold nothing but letters, digits and underscores.
struct ScnlCase {
  const char* name;
  std::vector<std::string> comments;
  bool found;
  const char* sta;
  const char* chan;
  const char* net;
  const char* loc;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages;
// without it the case would be printed as raw bytes.
void PrintTo(const ScnlCase& c, std::ostream* os) {
  *os << c.name;
}

class Scnl : public testing::TestWithParam<ScnlCase> {};

TEST_P(Scnl, FirstTagAmongTheCommentsNamesTheStream) {
  const ScnlCase& c = GetParam();
  EntryLayout s;
  s.comments = c.comments;
  // Orientation 400 gives HNZ when no tag is found. A tag overrides it, as the HNE of second_line
  // shows.
  s.ints[53] = 400;
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->haveSCNL(), c.found);
  EXPECT_STREQ(e->getStationCode(), c.sta);
  EXPECT_STREQ(e->getChannelCode(), c.chan);
  EXPECT_STREQ(e->getNetworkCode(), c.net);
  EXPECT_STREQ(e->getLocationCode(), c.loc);
}

// A station code of two to five characters is accepted, so ABCDEF is no tag and the entry falls
// back on its header. A location may be empty. The tag needs white space after it, which the line
// end itself provides in tag_ends_the_line.
INSTANTIATE_TEST_SUITE_P(
    Comments, Scnl,
    testing::Values(
        ScnlCase{"second_line",
                 {"| RcrdId: x", "|<SCNL>C031.HNE.NC.01    <AUTH> 2015"},
                 true,
                 "C031",
                 "HNE",
                 "NC",
                 "01"},
        ScnlCase{"only_the_first_counts",
                 {"|<SCNL>AB.HN1.XX.00 ", "|<SCNL>CDEFG.HN2.YY.11 "},
                 true,
                 "AB",
                 "HN1",
                 "XX",
                 "00"},
        ScnlCase{"hyphen_location",
                 {"|<SCNL>1795.HNE.NP.--    <AUTH>"},
                 true,
                 "1795",
                 "HNE",
                 "NP",
                 "--"},
        ScnlCase{"empty_location", {"|<SCNL>ABCD.HNE.NP. x"}, true, "ABCD", "HNE", "NP", ""},
        ScnlCase{"tag_ends_the_line", {"|<SCNL>ABCD.HNZ.NP.01"}, true, "ABCD", "HNZ", "NP", "01"},
        ScnlCase{
            "lower_case_is_no_tag", {"|<scnl>abcd.hnz.np.01 "}, false, "EX01", "HNZ", "CE", "--"},
        ScnlCase{"six_character_station_is_no_tag",
                 {"|<SCNL>ABCDEF.HNZ.NP.01 "},
                 false,
                 "EX01",
                 "HNZ",
                 "CE",
                 "--"}),
    [](const testing::TestParamInfo<ScnlCase>& i) { return std::string(i.param.name); });

TEST(Parse, CommentLinesAreJoinedEachCutTo81Characters) {
  EntryLayout s;
  const std::string long_line = "|" + std::string(100, 'x');
  s.comments = {"| first", long_line};
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  // The long line has 101 characters, so its line end lies beyond the cut at 81 and the joined
  // text ends without a newline.
  EXPECT_EQ(std::string(e->getCommentLines()), "| first\n" + long_line.substr(0, 81));
}

// A line of more than 255 characters is read in pieces that count as lines.
TEST(Parse, ALongLineCountsAsTwoLines) {
  EntryLayout s;
  const std::string long_line = "|" + std::string(299, 'y');
  s.comments = {long_line};
  // The 300 characters are read as a piece of 255 and a piece of 45 with the newline. Two comment
  // lines must therefore be declared for the one written. The first piece is cut to 81 and the
  // second fits whole.
  s.comment_count = "   2 Comment line(s) follow, each starting with a |";
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  EXPECT_EQ(std::string(e->getCommentLines()),
            long_line.substr(0, 81) + long_line.substr(255, 81) + "\n");
}

TEST(Parse, NoCommentLinesLeavesNoCommentText) {
  EntryLayout s;
  s.comments.clear();
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  // Null, not an empty string, so callers must test the pointer before using the text.
  EXPECT_EQ(e->getCommentLines(), nullptr);
}

TEST(Parse, DatalessEntryKeepsItsTimespanAndNoSamples) {
  EntryLayout s;
  s.line2 = "Dataless channel record";
  s.comments = {"| dataless", "|# 2024/03/15, 08:31:07 to 2024/03/15, 08:41:09 UTC",
                "|# 2024/03/16, 01:02:03 to 2024/03/17, 04:05:06 UTC"};
  s.data_header = "no samples follow";  // read, not examined
  s.samples.clear();
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->isDataless());
  EXPECT_EQ(e->getNumSamples(), 0);
  EXPECT_EQ(e->getData(), nullptr);
  // A later timespan line replaces an earlier one.
  EXPECT_STREQ(e->getDatalessStart(), "2024-03-16T01:02:03.000Z");
  // The date and time are rewritten in ISO form, with zero milliseconds added and Z for UTC.
  EXPECT_STREQ(e->getDatalessEnd(), "2024-03-17T04:05:06.000Z");
}

TEST(Parse, TimespanLinesCountOnlyInDatalessEntries) {
  EntryLayout s;
  // The end time is cut off on purpose: in an entry with samples such a line is plain comment text
  // and must not make the parse fail.
  s.comments = {"|# 2024/03/15, 08:31:07 to 2024"};
  auto e = parse_ok(s);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->getDatalessStart(), nullptr);
}

TEST(Parse, FileNameConstructorReadsTheFirstEntry) {
  EntryLayout s;
  std::string path = write_temp_file("first_entry_only.v0",
                                     join_lines(entry_lines(s)) + join_lines(entry_lines(s)));
  // The file holds the same entry twice; a count equal to one entry's samples shows that reading
  // stopped after the first.
  v0_cosmos e(&path[0]);
  EXPECT_EQ(e.getNumSamples(), static_cast<int>(s.samples.size()));
  ASSERT_NE(e.getData(), nullptr);
  EXPECT_EQ(e.getData()[4], -1341624);
}

TEST(Parse, FileNameConstructorReportsAMissingAndAnEmptyFile) {
  std::string missing = testing::TempDir() + "no_such_file.v0";
  {
    // The capture is declared outside the entry's own block, so anything written while the entry
    // is destroyed is caught too. The exact comparison below then rejects any extra message.
    v0seed_test::CapturedMessages messages;
    {
      v0_cosmos e(&missing[0]);
      EXPECT_EQ(e.getData(), nullptr);
    }
    EXPECT_EQ(messages.text(), "Could not open V0 file " + missing + "\n");
  }

  std::string empty = write_temp_file("empty.v0", "");
  v0seed_test::CapturedMessages messages;
  {
    // An empty file is reported with a message and leaves no data, unlike the file cut after one
    // line in the next test, which throws.
    v0_cosmos e(&empty[0]);
    EXPECT_EQ(e.getData(), nullptr);
  }
  EXPECT_EQ(messages.text(), "Errors found in V0 while parsing file " + empty + "\n");
}

TEST(Parse, FileNameConstructorPassesFormatExceptionsOn) {
  std::string path = write_temp_file("cut_after_one_line.v0", first_lines(EntryLayout(), 1));
  try {
    v0_cosmos e(&path[0]);
    // Reached if the constructor returns normally, which would otherwise let the test pass without
    // checking anything.
    ADD_FAILURE() << "no exception";
  } catch (const v0_cosmos::format_exception& ex) {
    EXPECT_STREQ(ex.err_string, "Error: Second line of this V0 entry was empty.");
  }
}

TEST(FormatException, DisplayWritesTheTextAndANewline) {
  v0_cosmos::format_exception ex("Error: something");
  v0seed_test::CapturedMessages messages;
  ex.display();
  EXPECT_EQ(messages.text(), "Error: something\n");
}

TEST(Record, AFreshRecordHoldsTheMissingValueMarkers) {
  v0_cosmos e;
  EXPECT_EQ(e.getStageIndex(), -999);
  EXPECT_EQ(e.getStartYear(), -999);
  EXPECT_EQ(e.getStationLatitude(), -999.0);
  EXPECT_EQ(e.getUnknownIntVal(), -999);
  EXPECT_EQ(e.getNumSamples(), 0);
  EXPECT_EQ(e.getData(), nullptr);
  // Network code and comment text are null before a parse, while the description and the real
  // format are empty strings, so the two kinds need different checks.
  EXPECT_EQ(e.getNetworkCode(), nullptr);
  EXPECT_EQ(e.getCommentLines(), nullptr);
  EXPECT_STREQ(e.getStationDescription(), "");
  EXPECT_STREQ(e.getRealFormatPrintf(), "");
  EXPECT_FALSE(e.isDataless());
  EXPECT_FALSE(e.haveSCNL());
}

}  // namespace
