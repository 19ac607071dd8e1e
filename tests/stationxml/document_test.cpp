// The document from described channels: grouping by network, station and
// epoch, duplicates, sort order, the coordinates and comments of unknown
// values, escaping, and the creation time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "quiet_time_scale.h"
#include "v0_test_entry.h"
#include "v0seed/stationxml.h"
#include "v0seed/xml_text.h"

// The library under test.
using namespace v0seed;

namespace {

// Describes the entry of the layout, as read from file_name.
ChannelDescription described(const EntryLayout& s) {
  ChannelDescription c;
  const std::unique_ptr<v0_cosmos> entry = parse_ok(s);
  v0seed_test::CapturedMessages captured;
  EXPECT_TRUE(describe_channel(entry.get(), "test.v0", &c));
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
  std::string document() {
    DocumentOrigin origin;
    origin.created = nepoch_to_int(1700000000.0);
    return stationxml_document(inventory_.epochs(), origin);
  }
  Inventory inventory_;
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

// The same channel twice is described once; the same description with
// another start is the same epoch, which the station and the network span.
TEST_F(DocumentTest, DuplicatesOnceSameDescriptionOneEpoch) {
  const ChannelDescription first = described(tagged("EX01.HNE.CE.00", 7.25));
  EXPECT_EQ(inventory_.add(first), Inventory::Added::kNew);
  EXPECT_EQ(inventory_.add(described(tagged("EX01.HNE.CE.00", 7.25))), Inventory::Added::kSame);
  std::string doc = document();
  EXPECT_EQ(count(doc, "<Channel "), 1u);

  EXPECT_EQ(inventory_.add(described(tagged("EX01.HNE.CE.00", 30.0))), Inventory::Added::kNew);
  doc = document();
  EXPECT_EQ(count(doc, "<Channel "), 1u);
  // 12 samples at 100 per second: the later recording ends 0.12 s after 08:31:30.
  EXPECT_NE(doc.find("  <Network code=\"CE\" startDate=\"2024-03-15T08:31:07.250Z\" "
                     "endDate=\"2024-03-15T08:31:30.120Z\">\n"
                     "    <Station code=\"EX01\" startDate=\"2024-03-15T08:31:07.250Z\" "
                     "endDate=\"2024-03-15T08:31:30.120Z\">"),
            std::string::npos)
      << doc;
  EXPECT_EQ(count(doc, "startDate=\"2024-03-15T08:31:07.250Z\" endDate=\"2024-03-15T08:31:30.120Z"),
            3u);
}

// Recordings of one channel, each given as description (A or B, B another
// latitude), start and end in seconds after 08:31:00, and input file: the
// epochs and the messages, the same for the recordings added in the order
// given and reversed. Each epoch is given with its end under either rule:
// its recordings' (EpochRule::kRecording), or the next epoch's start, and
// none for the last (EpochRule::kOpen); the messages are the same.
TEST_F(DocumentTest, EpochsMergedAndNeverOverlapping) {
  struct Recording {
    char description;
    int start, end;
    const char* file;
  };
  constexpr int kOpen = -1;
  struct Epoch {
    char description;
    int start, end, open_end;
  };
  const ChannelDescription a = described(tagged("EX01.HNE.CE.00"));
  ChannelDescription b = a;
  b.latitude = 35.5;
  const double minute = 1710491460.0;  // 2024-03-15T08:31:00Z
  const auto at = [minute](int s) { return nepoch_to_int(minute + s); };
  const auto date = [&at](int s) { return xml_date(at(s)); };
  const auto overlap = [&date](const char* earlier_file, int start, int end, int later,
                               const char* later_file) {
    return std::string(earlier_file) + ": CE.EX01.00.HNE: the epoch from " + date(start) + " to " +
           date(end) + " overlaps the one from " + date(later) + " described in " + later_file +
           " with other values; the earlier epoch now ends at " + date(later) + "\n";
  };
  const struct {
    const char* name;
    std::vector<Recording> recordings;
    std::vector<Epoch> epochs;
    std::string err;
  } cases[] = {
      {"A A A B A",
       {{'A', 0, 10, "1.v0"},
        {'A', 20, 30, "2.v0"},
        {'A', 40, 50, "3.v0"},
        {'B', 60, 70, "4.v0"},
        {'A', 80, 90, "5.v0"}},
       {{'A', 0, 50, 60}, {'B', 60, 70, 80}, {'A', 80, 90, kOpen}},
       ""},
      {"one description overlapping itself",
       {{'A', 0, 10, "1.v0"}, {'A', 5, 30, "2.v0"}},
       {{'A', 0, 30, kOpen}},
       ""},
      {"one inside another of the same description",
       {{'A', 0, 30, "1.v0"}, {'A', 5, 10, "2.v0"}},
       {{'A', 0, 30, kOpen}},
       ""},
      {"two descriptions overlapping",
       {{'A', 0, 10, "1.v0"}, {'B', 5, 20, "2.v0"}},
       {{'A', 0, 5, 5}, {'B', 5, 20, kOpen}},
       overlap("1.v0", 0, 10, 5, "2.v0")},
      {"a merged epoch overlapping the next",
       {{'A', 0, 10, "1.v0"}, {'A', 20, 40, "2.v0"}, {'B', 30, 50, "3.v0"}},
       {{'A', 0, 30, 30}, {'B', 30, 50, kOpen}},
       overlap("2.v0", 0, 40, 30, "3.v0")},
      {"another description inside",
       {{'A', 0, 100, "1.v0"}, {'B', 10, 20, "2.v0"}, {'A', 30, 40, "3.v0"}},
       {{'A', 0, 10, 10}, {'B', 10, 20, 30}, {'A', 30, 40, kOpen}},
       overlap("1.v0", 0, 100, 10, "2.v0")},
      {"each overlapping the next",
       {{'A', 0, 10, "1.v0"}, {'B', 5, 15, "2.v0"}, {'A', 12, 20, "3.v0"}},
       {{'A', 0, 5, 5}, {'B', 5, 12, 12}, {'A', 12, 20, kOpen}},
       overlap("1.v0", 0, 10, 5, "2.v0") + overlap("2.v0", 5, 15, 12, "3.v0")},
      {"end at the next start is no overlap",
       {{'A', 0, 10, "1.v0"}, {'B', 10, 20, "2.v0"}},
       {{'A', 0, 10, 10}, {'B', 10, 20, kOpen}},
       ""},
      {"a gap before the next configuration",
       {{'A', 0, 10, "1.v0"}, {'B', 100, 110, "2.v0"}, {'B', 200, 210, "3.v0"}},
       {{'A', 0, 10, 100}, {'B', 100, 210, kOpen}},
       ""},
  };
  for (const auto& c : cases) {
    for (const auto& [reversed, rule] :
         {std::pair(false, EpochRule::kRecording), std::pair(true, EpochRule::kRecording),
          std::pair(false, EpochRule::kOpen), std::pair(true, EpochRule::kOpen)}) {
      const bool open = rule == EpochRule::kOpen;
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : "") + (open ? ", open" : ""));
      Inventory inventory;
      std::vector<Recording> recordings = c.recordings;
      if (reversed) std::reverse(recordings.begin(), recordings.end());
      for (const Recording& r : recordings) {
        ChannelDescription d = r.description == 'A' ? a : b;
        d.start = at(r.start);
        d.end = at(r.end);
        d.file_name = r.file;
        EXPECT_EQ(inventory.add(d), Inventory::Added::kNew);
      }
      v0seed_test::CapturedMessages captured;
      const std::vector<ChannelDescription> epochs = inventory.epochs(rule);
      EXPECT_EQ(captured.text(), c.err);
      ASSERT_EQ(epochs.size(), c.epochs.size());
      for (size_t i = 0; i < epochs.size(); ++i) {
        SCOPED_TRACE(i);
        const Epoch& want = c.epochs[i];
        EXPECT_EQ(epochs[i].latitude, (want.description == 'A' ? a : b).latitude);
        EXPECT_EQ(xml_date(epochs[i].start), date(want.start));
        const int end = open ? want.open_end : want.end;
        EXPECT_EQ(epochs[i].open_end, end == kOpen);
        if (end != kOpen) {
          EXPECT_EQ(xml_date(epochs[i].end), date(end));
        }
      }
    }
  }
}

// Each channel's epochs are its own: the same times on another channel code
// neither merge with nor cut the first's.
TEST_F(DocumentTest, EpochsOfOtherChannelsStayApart) {
  ChannelDescription hne = described(tagged("EX01.HNE.CE.00"));
  ChannelDescription hnn = described(tagged("EX01.HNN.CE.00"));
  hnn.latitude = 35.5;
  for (ChannelDescription* c : {&hne, &hnn}) {
    for (const double start : {0.0, 20.0}) {
      c->start = nepoch_to_int(1710491460.0 + start);
      c->end = nepoch_to_int(1710491460.0 + start + 30.0);
      inventory_.add(*c);
    }
  }
  v0seed_test::CapturedMessages captured;
  const std::vector<ChannelDescription> epochs = inventory_.epochs();
  EXPECT_EQ(captured.text(), "");
  ASSERT_EQ(epochs.size(), 2u);
  EXPECT_EQ(epochs[0].channel, "HNE");
  EXPECT_EQ(epochs[1].channel, "HNN");
  for (const ChannelDescription& e : epochs) {
    EXPECT_EQ(xml_date(e.start), "2024-03-15T08:31:00.000Z");
    EXPECT_EQ(xml_date(e.end), "2024-03-15T08:31:50.000Z");
  }
}

// The same epoch with other values: the later replaces the earlier, after a
// message; an identical repeat says nothing.
TEST_F(DocumentTest, SameEpochWithOtherValuesReplacesTheEarlier) {
  EntryLayout moved = tagged("EX01.HNE.CE.00");
  moved.reals[0] = "35.5";
  char first[] = "first.v0";
  char name[] = "second.v0";
  const EntryLayout same = tagged("EX01.HNE.CE.00");
  for (char* file : {first, name}) {
    const std::unique_ptr<v0_cosmos> entry = parse_ok(same);
    v0seed_test::CapturedMessages captured;
    EXPECT_EQ(describe_entry(entry.get(), file, &inventory_), 0);
    EXPECT_EQ(captured.text(), "");
  }
  const std::unique_ptr<v0_cosmos> entry = parse_ok(moved);
  v0seed_test::CapturedMessages captured;
  EXPECT_EQ(describe_entry(entry.get(), name, &inventory_), 0);
  EXPECT_EQ(captured.text(),
            "second.v0: channel CE.EX01.00.HNE starting 2024-03-15T08:31:07.250Z was described "
            "before with other values in first.v0; this description replaces it\n");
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
  unknown.line6 = "Coords: ?";
  inventory_.add(described(unknown));
  inventory_.add(described(tagged("EX01.HNN.CE.00")));
  EntryLayout nowhere = tagged("ZZ01.HNZ.CE.00");
  nowhere.reals[0] = nowhere.reals[1] = nowhere.reals[2] = "-999.0";
  nowhere.line6 = "Coords: ?";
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

// Source and Sender as given, escaped; no Sender unless one is given.
TEST_F(DocumentTest, SourceAndSender) {
  inventory_.add(described(tagged("EX01.HNE.CE.00")));
  DocumentOrigin origin;
  origin.created = nepoch_to_int(1700000000.0);
  std::string doc = stationxml_document(inventory_.epochs(), origin);
  EXPECT_NE(doc.find("  <Source>v0seed</Source>\n  <Module>"), std::string::npos);
  EXPECT_EQ(doc.find("<Sender>"), std::string::npos);
  origin.source = "Example Survey <CE> & Co";
  origin.sender = "EX data centre";
  doc = stationxml_document(inventory_.epochs(), origin);
  EXPECT_NE(doc.find("  <Source>Example Survey &lt;CE&gt; &amp; Co</Source>\n"
                     "  <Sender>EX data centre</Sender>\n"
                     "  <Module>"),
            std::string::npos)
      << doc;
}

// The station text and SAC pole-zero outputs of one channel whose header
// leaves most values unknown: empty fields, N/A, and no pole-zero block
// without a response; a '|' in a code cannot split the line.
TEST_F(DocumentTest, TextOutputsOfUnknownValues) {
  ChannelDescription c = described(tagged("EX01.HNE.CE.00"));
  c.station = "EX|1";
  c.latitude.reset();
  c.elevation.reset();
  c.azimuth.reset();
  c.dip.reset();
  const INT_TIME created = nepoch_to_int(1700000000.0);
  ASSERT_TRUE(c.response.has_value());
  const std::string with_response = station_text({c});
  EXPECT_EQ(with_response,
            "#Network|Station|Location|Channel|Latitude|Longitude|Elevation|Depth|Azimuth|Dip|"
            "SensorDescription|Scale|ScaleFreq|ScaleUnits|SampleRate|StartTime|EndTime\n"
            "CE|EX 1|00|HNE|0|-118.2437|0|0||||" +
                xml_number(c.response->sensitivity()) +
                "|1|m/s**2|100|2024-03-15T08:31:07.250|2024-03-15T08:31:07.370\n");
  const std::string pz = sac_pole_zeros({c}, created);
  for (const char* line :
       {"* LATITUDE          : N/A\n", "* LONGITUDE         : -118.2437\n",
        "* DIP               : N/A\n", "* AZIMUTH           : N/A\n", "* INSTTYPE          : N/A\n",
        "* CREATED           : 2023-11-14T22:13:20.000\n", "* LOCATION   (KHOLE): 00\n"}) {
    EXPECT_NE(pz.find(line), std::string::npos) << line << pz;
  }
  // An open epoch: no EndTime, and the service's END of an open epoch.
  c.open_end = true;
  EXPECT_EQ(station_text({c}).substr(station_text({c}).rfind('|')), "|\n");
  EXPECT_NE(sac_pole_zeros({c}, created).find("* END               : 2599-12-31T23:59:59\n"),
            std::string::npos);
  c.response.reset();
  EXPECT_EQ(sac_pole_zeros({c}, created), "");
  EXPECT_NE(station_text({c}).find("|0|||||||100|"), std::string::npos) << station_text({c});
}

// A Network spans its stations and a Station its channels, from the earliest
// start to the latest end; open epochs leave the end out all the way up.
TEST_F(DocumentTest, NetworkAndStationsSpanTheirChannels) {
  inventory_.add(described(tagged("EX01.HNE.CE.00", 7.25)));
  inventory_.add(described(tagged("EX01.HNN.CE.00", 9.0)));
  inventory_.add(described(tagged("EX02.HNE.CE.00", 30.0)));
  inventory_.add(described(tagged("AB12.HNZ.NP.00", 50.0)));
  DocumentOrigin origin;
  origin.created = nepoch_to_int(1700000000.0);
  std::string doc = stationxml_document(inventory_.epochs(EpochRule::kRecording), origin);
  size_t at = 0;
  for (const char* element : {"<Network code=\"CE\" startDate=\"2024-03-15T08:31:07.250Z\" "
                              "endDate=\"2024-03-15T08:31:30.120Z\">",
                              "<Station code=\"EX01\" startDate=\"2024-03-15T08:31:07.250Z\" "
                              "endDate=\"2024-03-15T08:31:09.120Z\">",
                              "<Station code=\"EX02\" startDate=\"2024-03-15T08:31:30.000Z\" "
                              "endDate=\"2024-03-15T08:31:30.120Z\">",
                              "<Network code=\"NP\" startDate=\"2024-03-15T08:31:50.000Z\" "
                              "endDate=\"2024-03-15T08:31:50.120Z\">"}) {
    at = position(doc, element, at);
  }
  doc = stationxml_document(inventory_.epochs(EpochRule::kOpen), origin);
  EXPECT_EQ(count(doc, "endDate="), 0u) << doc;
  at = 0;
  for (const char* element : {"<Network code=\"CE\" startDate=\"2024-03-15T08:31:07.250Z\">",
                              "<Station code=\"EX01\" startDate=\"2024-03-15T08:31:07.250Z\">",
                              "<Channel code=\"HNN\" locationCode=\"00\" "
                              "startDate=\"2024-03-15T08:31:09.000Z\">",
                              "<Station code=\"EX02\" startDate=\"2024-03-15T08:31:30.000Z\">",
                              "<Network code=\"NP\" startDate=\"2024-03-15T08:31:50.000Z\">"}) {
    at = position(doc, element, at);
  }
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
    v0seed_test::CapturedMessages captured;
    const bool ok = document_creation_time(&t);
    const std::string err = captured.text();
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
