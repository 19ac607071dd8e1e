// The text forms of the document: escaping of whatever bytes a V0 header
// holds, numbers that read back exactly, and dates on the leap-second scale.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "leap_table.h"
#include "times.h"
#include "v0seed/xml_text.h"

// The library under test.
using namespace v0seed;

namespace {

TEST(XmlEscape, MarkupCharactersAndBytesThatAreNotXml) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"McGee Av Berkeley", "McGee Av Berkeley"},
      {"A&B <C> \"D\" 'E'", "A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;"},
      {"tab\there\nline\rend", "tab&#9;here&#10;line&#13;end"},
      // Control characters XML 1.0 does not allow.
      {std::string("a\x01"
                   "b\x1f"
                   "c\x7f",
                   6),
       "a?b?c\x7f"},
      {std::string("nul\0end", 7), "nul?end"},
      // Well-formed UTF-8 passes: e-acute, a CJK character, an emoji.
      {"caf\xc3\xa9 \xe5\x9c\xb0 \xf0\x9f\x8c\x8b", "caf\xc3\xa9 \xe5\x9c\xb0 \xf0\x9f\x8c\x8b"},
      // A Latin-1 byte is not UTF-8: written as its character in UTF-8.
      {"Pe\xf1"
       "a Blanca",
       "Pe\xc3\xb1"
       "a Blanca"},
      // Overlong, surrogate, beyond U+10FFFF, truncated: byte by byte as Latin-1.
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
      {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
      {"\xe5\x9c", "\xc3\xa5\xc2\x9c"},
      // The non-characters U+FFFE and U+FFFF.
      {"\xef\xbf\xbe\xef\xbf\xbf", "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_escape(c.in), c.out) << c.in;
}

// A field of the text tables: one field of one line, in UTF-8 as the XML
// of the same text (markup characters need no escaping there).
TEST(TableField, OneFieldOfOneLineInUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"McGee Av Berkeley", "McGee Av Berkeley"},
      {"<Q&A> \"x\" 'y'", "<Q&A> \"x\" 'y'"},
      {"a|b\nc\rd", "a b c d"},
      {"caf\xc3\xa9 \xe5\x9c\xb0", "caf\xc3\xa9 \xe5\x9c\xb0"},
      {"Vall\xe9"
       "e",
       "Vall\xc3\xa9"
       "e"},
      {"\xc0\xaf|\xe5\x9c", "\xc3\x80\xc2\xaf \xc3\xa5\xc2\x9c"},
  };
  for (const auto& c : cases) EXPECT_EQ(table_field(c.in), c.out) << c.in;
}

TEST(XmlNumber, ShortestTextThatReadsBackExactly) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {37.86322, "37.86322"}, {-122.276932, "-122.276932"}, {29.0, "29"},  {0.0, "0"}, {-0.0, "0"},
      {200.0, "200"},         {2.5e-7, "2.5e-07"},          {-90.0, "-90"}};
  for (const auto& c : cases) EXPECT_EQ(xml_number(c.v), c.text);
  for (double v : {3.3333 / 9.80665, 1e6 / 1.324547, -439.822971502571, 1e300, 5e-324}) {
    EXPECT_EQ(std::strtod(xml_number(v).c_str(), nullptr), v);
  }
  EXPECT_EQ(xml_number(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(xml_number(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(xml_number(-std::numeric_limits<double>::infinity()), "-INF");
}

// Dates on a time scale of the test's own: a table whose one leap second
// ends 2016, written for each test and forgotten after it.
class XmlDate : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(init_wavepack(1), 1); }
  static INT_TIME at(int year, int doy, int hour, int minute, int second, int usec) {
    return v0seed_test::make_time(year, doy, hour, minute, second, usec);
  }
  const v0seed_test::LeapTable table_ = v0seed_test::LeapTable::written(
      "# VALID TO 2100/01/01\n"
      "Leap 2016 Dec 31 23:59:60 + S\n");
};

TEST_F(XmlDate, CalendarDateWithMilliseconds) {
  EXPECT_EQ(xml_date(at(2014, 236, 10, 20, 21, 187000)), "2014-08-24T10:20:21.187Z");
  EXPECT_EQ(xml_date(at(2019, 125, 6, 47, 39, 932999)), "2019-05-05T06:47:39.932Z");
  EXPECT_EQ(xml_date(at(2024, 366, 23, 59, 59, 999000)), "2024-12-31T23:59:59.999Z");
  EXPECT_EQ(xml_date(at(2023, 60, 0, 0, 0, 0)), "2023-03-01T00:00:00.000Z");
  EXPECT_EQ(xml_date(at(999, 7, 4, 5, 6, 500000)), "0999-01-07T04:05:06.500Z");
}

TEST_F(XmlDate, InsideALeapSecondIsTheSameFractionOfTheNextSecond) {
  const INT_TIME leap = at(2016, 366, 23, 59, 60, 250000);
  EXPECT_EQ(int_to_ext(leap).second, 60) << "the table knows the leap second";
  EXPECT_EQ(xml_date(leap), "2017-01-01T00:00:00.250Z");
  EXPECT_EQ(xml_date(at(2016, 366, 23, 59, 59, 750000)), "2016-12-31T23:59:59.750Z");
  // Eight seconds after 23:59:55 is 00:00:02 across the leap second.
  EXPECT_EQ(xml_date(add_time(at(2016, 366, 23, 59, 55, 0), 8, 0)), "2017-01-01T00:00:02.000Z");
}

// Seconds since 1970 on the civil calendar, without the time scale: the
// dates SOURCE_DATE_EPOCH names, and those of the time scale's nominal
// seconds (which skip the leap second) across the years.
TEST_F(XmlDate, DateOfSecondsSince1970) {
  const struct {
    long long seconds;
    const char* date;
  } cases[] = {{0, "1970-01-01T00:00:00.000Z"},
               {-1, "1969-12-31T23:59:59.000Z"},
               {1700000000, "2023-11-14T22:13:20.000Z"},
               {951782400, "2000-02-29T00:00:00.000Z"},
               {1483228799, "2016-12-31T23:59:59.000Z"},
               {1483228800, "2017-01-01T00:00:00.000Z"},
               {-62135596800, "0001-01-01T00:00:00.000Z"},
               {253402300799, "9999-12-31T23:59:59.000Z"},
               {-2208988800, "1900-01-01T00:00:00.000Z"},
               {4107542400, "2100-03-01T00:00:00.000Z"}};
  for (const auto& c : cases) EXPECT_EQ(xml_date_of_seconds(c.seconds), c.date) << c.seconds;
  for (long long s = -62135596800; s < 253402300799; s += 86400LL * 997 + 3607) {
    ASSERT_EQ(xml_date_of_seconds(s), xml_date(nepoch_to_int(static_cast<double>(s)))) << s;
  }
}

TEST_F(XmlDate, CeilingToAWholeMillisecond) {
  const INT_TIME t = at(2024, 75, 8, 31, 7, 250000);
  EXPECT_EQ(xml_date(ceil_to_millisecond(add_time(t, 0, 333333))), "2024-03-15T08:31:07.584Z");
  EXPECT_EQ(xml_date(ceil_to_millisecond(add_time(t, 0, 333000))), "2024-03-15T08:31:07.583Z");
  EXPECT_EQ(xml_date(ceil_to_millisecond(add_time(t, 52, 749001))), "2024-03-15T08:32:00.000Z");
}

}  // namespace
