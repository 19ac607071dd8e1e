// The document from described channels: grouping by network, station and
// epoch, duplicates, sort order, the coordinates and comments of unknown
// values, escaping, and the creation time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "quiet_time_scale.h"
#include "v0_test_entry.h"
#include "v0seed/stationxml.h"
#include "xml_text.h"

namespace {

// Describes the entry of the layout, as read from file_name.
ChannelDescription described(const EntryLayout& s) {
  ChannelDescription c;
  const std::unique_ptr<v0_cosmos> entry = parse_ok(s);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(describe_channel(entry.get(), "test.v0", &c));
  testing::internal::GetCapturedStderr();
  return c;
}

EntryLayout tagged(const std::string& scnl, double second = 7.25) {
  EntryLayout s;
  s.comments = {"|<SCNL>" + scnl + "    <AUTH> 2024/03/15 09:00:00.000"};
  s.reals[29] = std::to_string(second);
  s.reals[0] = "34.0522";
  s.reals[1] = "-118.2437";
  s.reals[2] = "89.0";
  s.reals[21] = "0.238419";  // a complete response: no message about it
  s.reals[39] = "100.0";
  s.reals[40] = "0.7";
  s.reals[41] = "1.25";
  return s;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Position of what in text at or after from; fails the test when it is not there.
size_t position(const std::string& text, const std::string& what, size_t from = 0) {
  const size_t at = text.find(what, from);
  EXPECT_NE(at, std::string::npos) << what;
  return at;
}

class DocumentTest : public EmptyLeapTable {
 protected:
  std::string document() { return stationxml_document(inventory_, created_); }
  Inventory inventory_;
  INT_TIME created_ = nepoch_to_int(1700000000.0);
};

// Two files of one station, channels in any order: one Station, channels
// sorted by location, then channel code.
TEST_F(DocumentTest, ChannelsOfOneStationUnderOneStationSorted) {
  for (const char* scnl :
       {"EX01.HNZ.CE.00", "EX01.HNE.CE.01", "EX01.HNE.CE.00", "EX01.HNN.CE.--"}) {
    EXPECT_EQ(inventory_.add(described(tagged(scnl))), Inventory::Added::kNew);
  }
  inventory_.add(described(tagged("AB12.HNZ.NP.00")));
  inventory_.add(described(tagged("AB09.HNZ.CE.00")));
  const std::string doc = document();
  EXPECT_EQ(count(doc, "<Network "), 2u);
  EXPECT_EQ(count(doc, "<Station code=\"EX01\""), 1u);
  EXPECT_EQ(count(doc, "<Channel "), 6u);
  // Each after the one before it.
  const char* order[] = {
      "<Network code=\"CE\"",
      "<Station code=\"AB09\"",
      "<Station code=\"EX01\"",
      "<Channel code=\"HNN\" locationCode=\"\"",
      "<Channel code=\"HNE\" locationCode=\"00\"",
      "<Channel code=\"HNZ\" locationCode=\"00\"",
      "<Channel code=\"HNE\" locationCode=\"01\"",
      "<Network code=\"NP\"",
  };
  size_t at = 0;
  for (const char* what : order) at = position(doc, what, at);
}

// The same channel twice is described once; the same codes with another
// start are another epoch, and the station spans both.
TEST_F(DocumentTest, DuplicatesOnceNewStartNewEpoch) {
  const ChannelDescription first = described(tagged("EX01.HNE.CE.00", 7.25));
  EXPECT_EQ(inventory_.add(first), Inventory::Added::kNew);
  EXPECT_EQ(inventory_.add(described(tagged("EX01.HNE.CE.00", 7.25))), Inventory::Added::kSame);
  std::string doc = document();
  EXPECT_EQ(count(doc, "<Channel "), 1u);

  EXPECT_EQ(inventory_.add(described(tagged("EX01.HNE.CE.00", 30.0))), Inventory::Added::kNew);
  doc = document();
  EXPECT_EQ(count(doc, "<Channel "), 2u);
  // 12 samples at 100 per second: the later epoch ends 0.12 s after 08:31:30.
  EXPECT_NE(doc.find("<Station code=\"EX01\" startDate=\"2024-03-15T08:31:07.250Z\" "
                     "endDate=\"2024-03-15T08:31:30.120Z\">"),
            std::string::npos);
  EXPECT_LT(
      position(doc, "startDate=\"2024-03-15T08:31:07.250Z\" endDate=\"2024-03-15T08:31:07.370Z"),
      position(doc, "startDate=\"2024-03-15T08:31:30.000Z\" endDate=\"2024-03-15T08:31:30.120Z"));
}

// The same epoch with other values: the later replaces the earlier, after a
// message; an identical repeat says nothing.
TEST_F(DocumentTest, SameEpochWithOtherValuesReplacesTheEarlier) {
  EntryLayout moved = tagged("EX01.HNE.CE.00");
  moved.reals[0] = "35.5";
  char name[] = "second.v0";
  const EntryLayout same = tagged("EX01.HNE.CE.00");
  for (int i = 0; i < 2; ++i) {
    const std::unique_ptr<v0_cosmos> entry = parse_ok(same);
    testing::internal::CaptureStderr();
    EXPECT_EQ(describe_entry(entry.get(), name, &inventory_), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  const std::unique_ptr<v0_cosmos> entry = parse_ok(moved);
  testing::internal::CaptureStderr();
  EXPECT_EQ(describe_entry(entry.get(), name, &inventory_), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "second.v0: channel CE.EX01.00.HNE starting 2024-03-15T08:31:07.250Z was described "
            "before with other values; this description replaces it\n");
  const std::string doc = document();
  EXPECT_EQ(count(doc, "<Channel "), 1u);
  EXPECT_EQ(count(doc, "<Latitude>35.5</Latitude>"), 2u);
}

// Unknown coordinates are written as 0 with a comment of the node; a station
// takes its first channel that knows all three.
TEST_F(DocumentTest, UnknownCoordinatesAreZeroWithAComment) {
  EntryLayout unknown = tagged("EX01.HNE.CE.00");
  unknown.reals[0] = "-999.0";
  unknown.reals[2] = "-999.0";
  inventory_.add(described(unknown));
  inventory_.add(described(tagged("EX01.HNN.CE.00")));
  EntryLayout nowhere = tagged("ZZ01.HNZ.CE.00");
  nowhere.reals[0] = nowhere.reals[1] = nowhere.reals[2] = "-999.0";
  inventory_.add(described(nowhere));
  const std::string doc = document();

  const std::string channel_comment =
      "        <Comment>\n"
      "          <Value>The V0 header leaves the latitude and elevation unknown; written as "
      "0.</Value>\n"
      "        </Comment>\n"
      "        <Latitude>0</Latitude>\n"
      "        <Longitude>-118.2437</Longitude>\n"
      "        <Elevation>0</Elevation>\n";
  EXPECT_NE(doc.find("locationCode=\"00\" startDate=\"2024-03-15T08:31:07.250Z\" "
                     "endDate=\"2024-03-15T08:31:07.370Z\">\n" +
                     channel_comment),
            std::string::npos)
      << doc;
  // EX01 stands where its HNN says; ZZ01 knows nothing.
  EXPECT_NE(doc.find("<Station code=\"EX01\" startDate=\"2024-03-15T08:31:07.250Z\" "
                     "endDate=\"2024-03-15T08:31:07.370Z\">\n"
                     "      <Latitude>34.0522</Latitude>\n"),
            std::string::npos);
  EXPECT_NE(doc.find("<Station code=\"ZZ01\" startDate=\"2024-03-15T08:31:07.250Z\" "
                     "endDate=\"2024-03-15T08:31:07.370Z\">\n"
                     "      <Comment>\n"
                     "        <Value>The V0 header leaves the latitude, longitude and elevation "
                     "unknown; written as 0.</Value>\n"),
            std::string::npos);
  EXPECT_EQ(count(doc, "<Comment>"), 3u);
}

// Site name from text line 5, escaped; the station code when it is blank.
TEST_F(DocumentTest, SiteNameEscapedOrTheStationCode) {
  EntryLayout named = tagged("EX01.HNE.CE.00");
  named.line5 = "Statn No: 05-024601 Code:CE-EX01  CGS   Hill <A> & \"B\"";
  EntryLayout blank = tagged("EX02.HNE.CE.00");
  blank.line5 = "Statn No: 05-024601 Code:CE-EX02  CGS";
  inventory_.add(described(named));
  inventory_.add(described(blank));
  const std::string doc = document();
  EXPECT_NE(doc.find("<Name>Hill &lt;A&gt; &amp; &quot;B&quot;</Name>"), std::string::npos);
  EXPECT_NE(doc.find("<Name>EX02</Name>"), std::string::npos);
}

TEST_F(DocumentTest, HeadOfTheDocument) {
  inventory_.add(described(tagged("EX01.HNE.CE.00")));
  const std::string doc = document();
  EXPECT_EQ(doc.substr(0, doc.find("  <Network")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<FDSNStationXML xmlns=\"http://www.fdsn.org/xml/station/1\" schemaVersion=\"1.2\">\n"
            "  <Source>v0seed</Source>\n"
            "  <Module>v0stationxml " V0SEED_TEST_VERSION
            "</Module>\n"
            "  <Created>2023-11-14T22:13:20.000Z</Created>\n");
  const std::string end = "  </Network>\n</FDSNStationXML>\n";
  EXPECT_EQ(doc.substr(doc.size() - end.size()), end);
}

// SOURCE_DATE_EPOCH: seconds since 1970 as date +%s writes them, or now. The
// Created time is written with a four-digit year: the first and last second
// of years 1 to 9999 are taken, any second beyond them is refused.
TEST_F(DocumentTest, CreationTimeFromSourceDateEpoch) {
  const std::string not_seconds =
      "\" is not a whole number of seconds since 1970; no document written\n";
  const std::string outside = "\" falls outside the years 1 to 9999; no document written\n";
  const struct {
    const char* value;
    const char* created;         // null: refused
    const std::string* refusal;  // the message's end when refused
  } cases[] = {
      {"1700000000", "2023-11-14T22:13:20.000Z", nullptr},
      {"0", "1970-01-01T00:00:00.000Z", nullptr},
      {"-86400", "1969-12-31T00:00:00.000Z", nullptr},
      {"1483228800", "2017-01-01T00:00:00.000Z", nullptr},
      {"-62135596800", "0001-01-01T00:00:00.000Z", nullptr},
      {"253402300799", "9999-12-31T23:59:59.000Z", nullptr},
      {"17e8", nullptr, &not_seconds},
      {"1.5", nullptr, &not_seconds},
      {" 1", nullptr, &not_seconds},
      {"+5", nullptr, &not_seconds},
      {"99999999999999999999", nullptr, &not_seconds},
      {"now", nullptr, &not_seconds},
      {"-62135596801", nullptr, &outside},
      {"253402300800", nullptr, &outside},
      {"9223372036854775807", nullptr, &outside},
      {"-9223372036854775808", nullptr, &outside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("SOURCE_DATE_EPOCH", c.value, 1);
    INT_TIME t{};
    testing::internal::CaptureStderr();
    const bool ok = document_creation_time(&t);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.created != nullptr);
    if (c.created != nullptr) {
      EXPECT_EQ(xml_date(t), c.created);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err, std::string("SOURCE_DATE_EPOCH \"") + c.value + *c.refusal);
    }
  }
  // Empty or unset: the current time.
  for (const char* value : {"", static_cast<const char*>(nullptr)}) {
    if (value) {
      setenv("SOURCE_DATE_EPOCH", value, 1);
    } else {
      unsetenv("SOURCE_DATE_EPOCH");
    }
    INT_TIME t{};
    ASSERT_TRUE(document_creation_time(&t));
    EXPECT_GE(t.year, 2024);
  }
  unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
