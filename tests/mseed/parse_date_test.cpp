// Date texts: calendar and epoch forms, valid and invalid.
#include <gtest/gtest.h>

#include "leap_file_fixture.h"
#include "v0seed/timescale.h"

namespace {

constexpr int kDay = 86400;
// 2021-06-28 is day 179 of 2021.
constexpr int k20210628 = 178 * kDay;

}  // namespace

// With an empty leap table each day lasts kDay seconds, so the expected values follow from plain
// multiplication.
class ParseDateTest : public LeapFileTest {
 protected:
  void SetUp() override {
    LeapFileTest::SetUp();
    load_empty_table();
  }
};

// The number of separators tells the date forms apart. Without a colon, one means day of year
// (2021.179) and two mean month and day. A time with a colon adds one more, so "2021/179 12:30" is
// still a day of year. A run of blanks counts once.
TEST_F(ParseDateTest, ValidTexts) {
  struct Case {
    const char* text;
    // second counts from the start of the year, not of the day: noon on day 179 is 178 * 86400 +
    // 43200 = 15422400, the same moment as epoch 1624881600.
    int year, second, usec;
  } cases[] = {
      {"2021/06/28", 2021, k20210628, 0},
      {"2021-06-28T12:00:00Z", 2021, k20210628 + 12 * 3600, 0},
      {"2021.179", 2021, k20210628, 0},
      {"2021/179 12:30", 2021, k20210628 + 12 * 3600 + 30 * 60, 0},
      {"2021,179", 2021, k20210628, 0},
      {"2021-179T07:15", 2021, k20210628 + 7 * 3600 + 15 * 60, 0},
      {"2021,06.28", 2021, k20210628, 0},
      {"2021-06-28Z", 2021, k20210628, 0},
      {"  2021/06/28   ", 2021, k20210628, 0},
      {"2021/179   12:30", 2021, k20210628 + 12 * 3600 + 30 * 60, 0},
      {"2021-06-28 12:34:56.5", 2021, k20210628 + 12 * 3600 + 34 * 60 + 56, 500000},
      {"2021-06-28 12:34:56.000123Z", 2021, k20210628 + 12 * 3600 + 34 * 60 + 56, 123},
      {"2021-06-28\t01:02", 2021, k20210628 + 3600 + 120, 0},
      {"2020/02/29", 2020, 59 * kDay, 0},
      {"2020/366", 2020, 365 * kDay, 0},
      {"2020/12/31", 2020, 365 * kDay, 0},
      {"2016/12/31 23:59:60", 2017, 0, 0},  // no leap second in an empty table
      {"1624881600T", 2021, k20210628 + 12 * 3600, 0},
      {"1624881600.25t", 2021, k20210628 + 12 * 3600, 250000},
      {"1624881600N", 2021, k20210628 + 12 * 3600, 0},
      {"-1n", 1969, 365 * kDay - 1, 0},
      {"0T", 1970, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const INT_TIME* t = parse_date(c.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->year, c.year);
    EXPECT_EQ(t->second, c.second);
    EXPECT_EQ(t->usec, c.usec);
  }
}

// An impossible date is refused and not moved to a near one: 2021 has 365 days, so day 366 gives
// null, though it is valid for 2020.
TEST_F(ParseDateTest, InvalidTexts) {
  const char* cases[] = {
      "",
      "   ",
      ":12",
      " \t:00",
      "2021",
      "21/06/28",  // year shorter than 3 characters
      "2021 179",  // a blank does not end the year
      "2021/13/01",
      "2021/00/10",
      "2021/06/31",
      "2021/02/29",
      "2021/366",
      "2021/0",
      "2021/06/28/12",  // three separators without a colon
      "2021/06/28 12",  // likewise
      "2021-179T07",    // without a colon two separators mean month and day
      "2021/179:30",    // one separator with a colon
      "2021/06/28 24:00",
      "2021/06/28 12:60",
      "2021/06/28 12:00:61",
      "2021/06/28 12:00:00.",
      "2021/06/28 12:00:00.1234567",
      "2021/06/28 12:00:00x",
      "2021/06/28 12:00:00Zx",
      "2021/06/28 12:00-00",
      "2021/06/28x",
      "1624881600 T",  // the letter must follow the number at once
      "1624881600T ",
      "T",
      "5Tx",
      "99999999999/06/28",
  };
  for (const char* text : cases) EXPECT_EQ(parse_date(text), nullptr) << '"' << text << '"';
  EXPECT_EQ(parse_date(nullptr), nullptr);
}

// The returned pointer leads to one shared result, so a caller that needs a date after the next
// call must copy it first.
TEST_F(ParseDateTest, OneResultOverwrittenByTheNextCall) {
  INT_TIME* first = parse_date("2021.179");
  ASSERT_NE(first, nullptr);
  INT_TIME* second = parse_date("2022.001");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->year, 2022);
}

// Built on LeapFileTest itself because ParseDateTest would load the empty table.
TEST_F(LeapFileTest, ParsedDateSeesTheLeapSeconds) {
  ASSERT_EQ(load_text("# VALID TO 2100-01-01\nLeap 1972 Jun 30 23:59:60 + S\n"), 0);
  const INT_TIME* t = parse_date("1972/06/30 23:59:60.5");
  ASSERT_NE(t, nullptr);
  // June 30 is day 182 of 1972, so its inserted second has index 182 * 86400, and day 183 begins
  // one second later than plain days would put it.
  EXPECT_EQ(t->second, 182 * kDay);
  EXPECT_EQ(t->usec, 500000);
  t = parse_date("1972/183");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->second, 182 * kDay + 1);
}
