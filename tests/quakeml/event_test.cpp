// The earthquakes of the entries, in process: origin times, what an entry's
// header tells (with its unknown and hostile values), how reports become
// events with their origins, magnitudes, preferences and identifiers, in any
// order of the reports, and the three outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "v0_test_entry.h"
#include "v0seed/quakeml.h"

// The library under test.
using namespace v0seed;

namespace {

// QuakeML's resource identifier pattern (the BED schema's ResourceIdentifier),
// in ECMAScript form: \w of the schema covers letters and digits.
const std::regex kResourceIdentifier(
    R"((smi|quakeml):[\w\d][\w\d\-\.\*\(\)_~']{2,}/[\w\d\-\.\*\(\)_~'][\w\d\-\.\*\(\)\+\?_~'=,;#/&]*)");

// Each row is parsed and, where accepted, written back with iso(), so the table fixes both what is
// refused and what is kept. Leading blanks and text after a blank are passed over, while an x
// directly after the seconds is refused; a fraction of one to six digits stays digit for digit, so
// .07 does not become .070. The day of the year counts leap days: 24 August 2014 is 212 + 24 =
// 236, and the last day of 2024 is 366.
TEST(CivilTime, ParsedOrRefused) {
  const struct {
    const char* text;
    const char* iso;  // null: refused
    // Compared only for a text that parses, so the 0 in a refused row is a filler.
    int day_of_year;
  } cases[] = {
      {"2014/08/24 10:20:44", "2014-08-24T10:20:44", 236},
      {"  2019/05/05 06:47:34 UTC (NCSN)", "2019-05-05T06:47:34", 125},
      {"2024/12/31 23:59:59", "2024-12-31T23:59:59", 366},
      {"2000/02/29 00:00:00", "2000-02-29T00:00:00", 60},
      {"2014/08/24 10:20:44.07", "2014-08-24T10:20:44.07", 236},
      {"2014/08/24 10:20:44.123456", "2014-08-24T10:20:44.123456", 236},
      {"0001/01/01 00:00:00", "0001-01-01T00:00:00", 1},
      {"1900/02/29 00:00:00", nullptr, 0},  // not a leap year
      {"2014/02/30 00:00:00", nullptr, 0},
      {"2014/13/01 00:00:00", nullptr, 0},
      {"2014/00/01 00:00:00", nullptr, 0},
      {"0000/01/01 00:00:00", nullptr, 0},
      {"2014/08/24 24:00:00", nullptr, 0},
      {"2014/08/24 10:60:00", nullptr, 0},
      {"2016/12/31 23:59:60", nullptr, 0},  // no leap seconds on the civil scale
      {"2014/08/24 10:20:44.1234567", nullptr, 0},
      {"2014/08/24 10:20:44.", nullptr, 0},
      {"2014/08/24 10:20", nullptr, 0},
      {"2014/08/2410:20:44", nullptr, 0},
      {"2014-08-24 10:20:44", nullptr, 0},
      {"2014/08/24 10:20:44x", nullptr, 0},
      {"14/08/24 10:20:44", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<CivilTime> t = parse_civil_time(c.text);
    // Past this assertion a parsed time goes with a non-null iso, so the comparisons below never
    // meet a null pointer.
    ASSERT_EQ(t.has_value(), c.iso != nullptr);
    if (t) {
      EXPECT_EQ(t->iso(), c.iso);
      EXPECT_EQ(t->day_of_year(), c.day_of_year);
    }
  }
}

// The real NCC031 header's event lines and values.
EntryLayout american_canyon() {
  EntryLayout s;
  s.line2 = "Record of American Canyon Earthquake of Sun Aug 24, 2014 10:20 UTC";
  // The values here are rounded differently from the real header's slots below: longitude
  // -122.31167 against -122.311667, depth 11 against 11.25, Mw 6.0 against 6.02. A check can thus
  // tell which source a value came from. The latitude is the same number in both and cannot tell
  // them apart.
  s.line3 = "Hypocenter: 38.21550 -122.31167 H= 11km Mw=6.0, Md=5.9(NC), Ml=5.6(NC)";
  s.line4 = "Origin: 2014/08/24 10:20:44 UTC (NCSN)";
  s.comments = {"| RcrdId: NC.72282711.NC.C031.HNE.01"};
  // Slots 9 to 11 hold latitude, longitude and depth, 12 holds Mw and 14 holds ML. Slots 13 (Ms)
  // and 15 (a magnitude without a type of its own) are not set here; cases below fill them.
  s.reals[9] = "38.2155";
  s.reals[10] = "-122.311667";
  s.reals[11] = "11.25";
  s.reals[12] = "6.02";
  s.reals[14] = "5.61";
  s.reals[16] = "39.289677";
  return s;
}

// Takes the whole way from layout through the parser to the report, so a case changes header text
// and slots and never a parsed entry.
EventReport report_of(const EntryLayout& s) {
  return event_report(*parse_ok(s));
}

// Writes type=value(agency)#rank for each magnitude in the report's own order, so comparing the
// text also fixes that order: by type, capitals before small letters, as in ML, Md, Mw. The
// trailing blank belongs to the expected texts.
std::string magnitudes_text(const EventReport& r) {
  std::string out;
  for (const MagnitudeReport& m : r.magnitudes) {
    // Four characters of the six-decimal text are kept, cut and not rounded: 5.61 gives 5.610000
    // and then 5.61. Two decimals remain only for values below 10.
    out += m.type + "=" + std::to_string(m.value).substr(0, 4) + "(" + m.agency + ")#" +
           std::to_string(m.rank) + " ";
  }
  return out;
}

TEST(EventReport, TheRealHeaderAndItsTextLines) {
  const EventReport r = report_of(american_canyon());
  // Catalogue and id are the first two dotted parts of the RcrdId comment, NC and 72282711; the
  // later NC.C031.HNE.01 plays no part in them.
  EXPECT_EQ(r.catalogue, "NC");
  EXPECT_EQ(r.event_id, "72282711");
  EXPECT_EQ(r.name, "American Canyon");
  ASSERT_TRUE(r.time);
  EXPECT_EQ(r.time->iso(), "2014-08-24T10:20:44");
  EXPECT_EQ(r.agency, "NCSN");
  // The coordinates are optional values, and an empty optional never equals a number, so these
  // comparisons also fail when the value is unknown. Exact equality works because the header text
  // and the literal here are the same decimal number.
  EXPECT_EQ(r.latitude, 38.2155);
  EXPECT_EQ(r.longitude, -122.311667);
  EXPECT_EQ(r.depth_km, 11.25);
  // Mw and ML from the real header, Md (slot 15 unknown) from text line 3,
  // each with its place on that line.
  EXPECT_EQ(magnitudes_text(r), "ML=5.61(NC)#2 Md=5.90(NC)#1 Mw=6.02()#0 ");
}

// One thing changed at a time from the real header: the report's values.
TEST(EventReport, UnknownValuesFallBackToTextLine3OrStayUnknown) {
  const struct {
    const char* name;
    // Plain function pointers: only lambdas without captures convert to them, so a case can reach
    // nothing but the layout or report it is handed.
    void (*change)(EntryLayout&);
    void (*check)(const EventReport&);
  } cases[] = {
      {"hypocentre unknown in the real header: text line 3's",
       [](EntryLayout& s) { s.reals[9] = s.reals[10] = s.reals[11] = "-999.0"; },
       [](const EventReport& r) {
         EXPECT_EQ(r.latitude, 38.2155);
         EXPECT_EQ(r.longitude, -122.31167);
         EXPECT_EQ(r.depth_km, 11.0);
       }},
      {"latitude out of range in the real header", [](EntryLayout& s) { s.reals[9] = "138.2"; },
       [](const EventReport& r) { EXPECT_EQ(r.latitude, 38.2155); }},
      {"the file's own unknown marker",
       [](EntryLayout& s) {
         // The header names its own marker here, so -9999.0 in a slot means unknown for this
         // entry. Without that line the marker of the other cases is -999.
         s.unknown_line =
             "Values used when parameter of data value is unknown/unspecified: -9999, -9999.000";
         s.reals[11] = "-9999.0";
         s.reals[12] = "-9999.0";
       },
       [](const EventReport& r) {
         EXPECT_EQ(r.depth_km, 11.0);
         EXPECT_EQ(magnitudes_text(r), "ML=5.61(NC)#2 Md=5.90(NC)#1 Mw=6.00()#0 ");
       }},
      {"nothing known anywhere",
       [](EntryLayout& s) {
         s.reals.clear();
         s.line2 = "";
         s.line3 = "Hypocenter: ?";
         s.line4 = "Origin: ?";
         s.comments = {"| RcrdId: (see comment)"};
       },
       [](const EventReport& r) {
         EXPECT_FALSE(r.has_record_id());
         EXPECT_FALSE(r.time || r.latitude || r.longitude || r.depth_km);
         EXPECT_EQ(r.name, "");
         EXPECT_EQ(r.agency, "");
         EXPECT_TRUE(r.magnitudes.empty());
       }},
      {"origin line without agency, another zone",
       [](EntryLayout& s) { s.line4 = "Origin: 2014/08/24 10:20:44 PDT"; },
       [](const EventReport& r) {
         // A time in another zone is dropped and not shifted to UTC, and the zone's letters are
         // not taken for an agency.
         EXPECT_FALSE(r.time);
         EXPECT_EQ(r.agency, "");
       }},
      {"origin line without zone and agency",
       [](EntryLayout& s) { s.line4 = "Origin: 2018/11/30 17:29:29    UTC"; },
       [](const EventReport& r) {
         ASSERT_TRUE(r.time);
         EXPECT_EQ(r.time->iso(), "2018-11-30T17:29:29");
         EXPECT_EQ(r.agency, "");
       }},
      {"the other magnitude in the real header, typed by text line 3",
       [](EntryLayout& s) { s.reals[15] = "5.93"; },
       [](const EventReport& r) {
         EXPECT_EQ(magnitudes_text(r), "ML=5.61(NC)#2 Md=5.93(NC)#1 Mw=6.02()#0 ");
       }},
      {"the other magnitude with no type on text line 3",
       [](EntryLayout& s) {
         s.line3 = "Hypocenter: 38.21550 -122.31167 H= 11km";
         s.reals[13] = "5.8";
         s.reals[15] = "5.93";
       },
       [](const EventReport& r) {
         EXPECT_EQ(magnitudes_text(r), "M=5.93()#115 ML=5.61()#114 Ms=5.80()#113 Mw=6.02()#112 ");
       }},
      {"RcrdId forms that are no event",
       [](EntryLayout& s) {
         // In turn: no dotted id at all, markup in the catalogue part, an empty catalogue part and
         // an empty id part. Each must be passed over, as one accepted line would give the report
         // a record id.
         s.comments = {"| RcrdId: a test record", "| RcrdId: NC<b>.1.NC.C031",
                       "| RcrdId: .72282711.NC", "| RcrdId: NC..NC.C031"};
       },
       [](const EventReport& r) { EXPECT_FALSE(r.has_record_id()); }},
      {"the first usable RcrdId, catalogue in upper case",
       [](EntryLayout& s) {
         s.comments = {"| RcrdId: a test record", "|<SCNL>C031.HNE.NC.01", "| RcrdId: us.1000hyfh"};
       },
       [](const EventReport& r) {
         // Only the catalogue is put in upper case; the id keeps its small letters, as 1000hyfh
         // shows.
         EXPECT_EQ(r.catalogue, "US");
         EXPECT_EQ(r.event_id, "1000hyfh");
       }},
      {"a name with a leading blank and a comma, and a line without the words",
       [](EntryLayout& s) {
         s.line2 = "Record of  Fort Bragg, CA Earthquake of Sun May 05, 2019 06:47 UTC";
       },
       [](const EventReport& r) { EXPECT_EQ(r.name, "Fort Bragg, CA"); }},
      {"a line that is no record-of line",
       [](EntryLayout& s) { s.line2 = "  , Quarry blast near Town ,"; },
       [](const EventReport& r) { EXPECT_EQ(r.name, "Quarry blast near Town"); }},
      {"hostile text is kept as it is (escaped where written)",
       [](EntryLayout& s) {
         // The byte \xe9 is Latin-1 and not valid UTF-8 on its own. The report keeps it unchanged,
         // and &amp; is neither decoded nor escaped again, because each output has its own rules
         // for writing text.
         s.line2 = "Record of <b>&amp;\"Q'|\xe9 Earthquake of now";
         s.line4 = "Origin: 2014/08/24 10:20:44 UTC (<NC&amp;>)";
       },
       [](const EventReport& r) {
         EXPECT_EQ(r.name, "<b>&amp;\"Q'|\xe9");
         EXPECT_EQ(r.agency, "<NC&amp;>");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh layout for each case keeps one case's change from reaching the next.
    EntryLayout s = american_canyon();
    c.change(s);
    c.check(report_of(s));
  }
}

// A report with the given RcrdId (empty: none), origin and magnitude.
EventReport report(const std::string& catalogue, const std::string& id, const char* time,
                   double latitude, double depth, double magnitude = 5.0,
                   const std::string& agency = "NCSN") {
  EventReport r;
  r.catalogue = catalogue;
  r.event_id = id;
  r.name = "Test Hills";
  // A null time leaves the report without one, and so does a text that parse_civil_time refuses; a
  // mistyped time in a case would therefore show up as an event without origin.
  if (time != nullptr) r.time = parse_civil_time(time);
  r.agency = agency;
  r.latitude = latitude;
  // The longitude is fixed, so origins in these tests differ by time, latitude, depth or agency.
  r.longitude = -122.0;
  r.depth_km = depth;
  // The magnitude has no agency of its own; the agency argument goes to the origin only.
  r.magnitudes = {{"ML", magnitude, "", 0}};
  return r;
}

// One channel's report with the file it was read from. The file name stands for the recording:
// reports with the same name count as one entry in an origin's tally.
struct Added {
  EventReport report;
  std::string file;
};

// The events of the reports, and the messages of the adds and of events().
std::pair<std::vector<Event>, std::string> events_of(const std::vector<Added>& added) {
  v0seed_test::CapturedMessages captured;
  EventCatalogue catalogue;
  for (const Added& a : added) catalogue.add(a.report, a.file.c_str());
  // Must run before the captured text is read, because events() itself writes the messages about
  // differing origins.
  std::vector<Event> events = catalogue.events();
  return {events, captured.text()};
}

// What an event is, in a line: id, origins (latitude, entries, * preferred),
// magnitudes (value, * preferred).
std::string summary(const Event& e) {
  std::string s = e.label + ":";
  for (size_t i = 0; i < e.origins.size(); ++i) {
    // The latitude is cut to whole degrees, so 38 with two recordings reads o38x2. The preferred
    // index is optional and an empty one equals no i, so an event without a preferred origin gets
    // no star.
    s += " o" + std::to_string(static_cast<int>(e.origins[i].latitude)) + "x" +
         std::to_string(e.origins[i].recordings) + (e.preferred_origin == i ? "*" : "");
  }
  for (size_t i = 0; i < e.magnitudes.size(); ++i) {
    // Ten times the value as a whole number: 5.3 reads m53.
    s += " m" + std::to_string(static_cast<int>(e.magnitudes[i].value * 10)) +
         (e.preferred_magnitude == i ? "*" : "");
  }
  return s;
}

TEST(EventCatalogue, EventsToldApartInAnyOrder) {
  const char* t0 = "2014/08/24 10:20:44";
  const char* t1 = "2014/08/24 11:00:00";
  const struct {
    const char* name;
    std::vector<Added> added;
    // In the order events() returns them, which is by origin time with events lacking an origin
    // last. A star before the colon stands for the label of an event without RcrdId.
    std::vector<std::string> events;
    std::string err;
  } cases[] = {
      {"one event, three channels of two files",
       {{report("NC", "1", t0, 38, 11), "a.v0"},
        {report("NC", "1", t0, 38, 11), "a.v0"},
        {report("NC", "1", t0, 38, 11), "b.v0"}},
       {"nc1: o38x2* m50*"},
       ""},
      {"a recording of many channels counts once in the vote",
       {{report("NC", "1", t0, 39, 11), "array.v0"},
        {report("NC", "1", t0, 39, 11), "array.v0"},
        {report("NC", "1", t0, 39, 11), "array.v0"},
        {report("NC", "1", t0, 39, 11), "array.v0"},
        {report("NC", "1", t0, 38, 11), "a.v0"},
        {report("NC", "1", t0, 38, 11), "b.v0"}},
       {"nc1: o38x2* o39x1 m50* m50"},
       "array.v0: event nc1: origin 2014-08-24T10:20:44 39 -122 11 km (NCSN) differs from the "
       "preferred origin 2014-08-24T10:20:44 38 -122 11 km (NCSN) of a.v0; written as a further "
       "origin\n"},
      {"two catalogue events at one origin stay apart",
       {{report("NC", "1", t0, 38, 11), "a.v0"}, {report("NC", "2", t0, 38, 11), "b.v0"}},
       {"nc1: o38x1* m50*", "nc2: o38x1* m50*"},
       ""},
      {"the same id in two catalogues stays apart",
       {{report("NC", "1", t0, 38, 11), "a.v0"}, {report("US", "1", t0, 38, 11), "b.v0"}},
       {"nc1: o38x1* m50*", "us1: o38x1* m50*"},
       ""},
      {"distinct hypocentres of one event: the one most entries give is preferred",
       {{report("NC", "1", t0, 39, 11), "c.v0"},
        {report("NC", "1", t0, 38, 12), "a.v0"},
        {report("NC", "1", t0, 38, 12), "b.v0"}},
       {"nc1: o38x2* o39x1 m50* m50"},
       "c.v0: event nc1: origin 2014-08-24T10:20:44 39 -122 11 km (NCSN) differs from the "
       "preferred origin 2014-08-24T10:20:44 38 -122 12 km (NCSN) of a.v0; written as a further "
       "origin\n"},
      {"equally many: the first in order is preferred",
       {{report("NC", "1", t0, 39, 11), "b.v0"}, {report("NC", "1", t0, 38, 11), "a.v0"}},
       {"nc1: o38x1* o39x1 m50* m50"},
       "b.v0: event nc1: origin 2014-08-24T10:20:44 39 -122 11 km (NCSN) differs from the "
       "preferred origin 2014-08-24T10:20:44 38 -122 11 km (NCSN) of a.v0; written as a further "
       "origin\n"},
      {"without RcrdId: equal origins are one event, others another",
       {{report("", "", t0, 38, 11), "a.v0"},
        {report("", "", t0, 38, 11, 5.2), "b.v0"},
        {report("", "", t1, 38, 11), "c.v0"},
        {report("", "", "2014/08/24 10:30:00", 38, 12), "d.v0"}},
       {"*: o38x2* m50* m52", "*: o38x1* m50*", "*: o38x1* m50*"},
       ""},
      {"without RcrdId: with the one catalogue event of its origin",
       {{report("NC", "1", t0, 38, 11), "a.v0"}, {report("", "", t0, 38, 11, 5.3), "b.v0"}},
       {"nc1: o38x2* m50* m53"},
       ""},
      {"without RcrdId: two catalogue events of its origin, so one of its own",
       {{report("NC", "1", t0, 38, 11), "a.v0"},
        {report("NC", "2", t0, 38, 11), "b.v0"},
        {report("", "", t0, 38, 11), "c.v0"}},
       {"nc1: o38x1* m50*", "nc2: o38x1* m50*", "*: o38x1* m50*"},
       ""},
      {"a file named twice counts once, whatever files came between",
       {{report("NC", "1", t0, 39, 11), "y.v0"},
        {report("NC", "1", t0, 39, 11), "y2.v0"},
        {report("NC", "1", t0, 39, 11), "y.v0"},
        {report("NC", "1", t0, 38, 11), "x.v0"},
        {report("NC", "1", t0, 38, 11), "x2.v0"}},
       {"nc1: o38x2* o39x2 m50* m50"},
       "y.v0: event nc1: origin 2014-08-24T10:20:44 39 -122 11 km (NCSN) differs from the "
       "preferred origin 2014-08-24T10:20:44 38 -122 11 km (NCSN) of x.v0; written as a further "
       "origin\n"},
      {"a catalogue event without origin comes last",
       {{report("NC", "9", nullptr, 38, 11), "z.v0"},
        {report("NC", "9", nullptr, 38, 11), "z.v0"},
        {report("NC", "1", t1, 38, 11), "a.v0"}},
       {"nc1: o38x1* m50*", "nc9: m50*"},
       "z.v0: event nc9: the V0 header gives no time of its origin; the event has no origin\n"},
      {"no RcrdId and no origin: passed over, once per file",
       {{report("", "", nullptr, 38, 11), "x.v0"},
        {report("", "", nullptr, 38, 11), "x.v0"},
        {report("NC", "1", t0, 38, 11), "a.v0"}},
       {"nc1: o38x1* m50*"},
       "x.v0: the V0 header names no earthquake (no RcrdId event, no origin time and place); "
       "entry passed over\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Added>& added = c.added;
    const auto [events, err] = events_of(added);
    std::vector<std::string> got;
    for (const Event& e : events) {
      const std::string s = summary(e);
      // The label of an event without catalogue comes from a digest of its values, so everything
      // before the colon is replaced by a star instead of being spelled out in the table.
      got.push_back(e.catalogue.empty() ? "*" + s.substr(s.find(':')) : s);
    }
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(err, c.err);
    // Every order of the files (the entries of a file stay together, as the
    // walk reads them) gives the same events, identifiers and closing
    // messages (those of the adds follow the order of the files).
    std::vector<std::string> files;
    for (const Added& a : c.added) {
      if (std::find(files.begin(), files.end(), a.file) == files.end()) files.push_back(a.file);
    }
    // next_permutation reaches all orders only when it starts from the sorted one, and returns
    // false once it wraps round to it. Four files give 24 runs.
    std::sort(files.begin(), files.end());
    do {
      std::vector<Added> in_order;
      // Collecting by file brings together entries that a case lists apart, such as the two of
      // y.v0, and the tally must still count that file once.
      for (const std::string& f : files) {
        for (const Added& a : c.added) {
          if (a.file == f) in_order.push_back(a);
        }
      }
      const auto [again, again_err] = events_of(in_order);
      // An assertion, since the loop below indexes both lists with the same i.
      ASSERT_EQ(again.size(), events.size());
      for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(summary(again[i]), summary(events[i]));
        EXPECT_EQ(again[i].public_id, events[i].public_id);
        EXPECT_EQ(again[i].file, events[i].file);
        for (size_t k = 0; k < events[i].origins.size(); ++k) {
          EXPECT_EQ(again[i].origins[k].public_id, events[i].origins[k].public_id);
          EXPECT_EQ(again[i].origins[k].file, events[i].origins[k].file);
        }
      }
      // In this table a case with such a message has no message from the adds, so the whole text
      // can be compared. A case with both kinds would need them separated first.
      if (err.find("differs") != std::string::npos) {
        EXPECT_EQ(again_err, err);
      }
    } while (std::next_permutation(files.begin(), files.end()));
  }
}

// The preferred magnitude: Mw when the preferred origin has one, else the one
// text line 3 lists first (lowest rank); the preferred origin's before others'.
TEST(EventCatalogue, PreferredMagnitude) {
  const char* t0 = "2014/08/24 10:20:44";
  const auto with = [&](std::vector<MagnitudeReport> m, double latitude = 38) {
    EventReport r = report("NC", "1", t0, latitude, 11);
    r.magnitudes = std::move(m);
    std::sort(r.magnitudes.begin(), r.magnitudes.end());
    return r;
  };
  const struct {
    const char* name;
    std::vector<EventReport> reports;
    std::string preferred;  // type=value
  } cases[] = {
      {"Mw wherever it is listed", {with({{"ML", 5.6, "", 0}, {"Mw", 6.0, "", 2}})}, "Mw=6.0"},
      {"else the first listed", {with({{"ML", 3.3, "", 0}, {"Md", 3.6, "NC", 1}})}, "ML=3.3"},
      {"listed before slots", {with({{"Md", 3.6, "NC", 1}, {"Ms", 3.0, "", 113}})}, "Md=3.6"},
      {"of the preferred origin",
       {with({{"ML", 5.0, "", 0}}), with({{"ML", 5.0, "", 0}}), with({{"Mw", 6.0, "", 0}}, 39)},
       "ML=5.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventCatalogue catalogue;
    v0seed_test::CapturedMessages captured;
    for (size_t i = 0; i < c.reports.size(); ++i) {
      // Each report gets a file name of its own and so counts as a recording of its own. In the
      // last case f0 and f1 at latitude 38 outvote f2 at 39, and ML 5.0 is preferred although f2
      // has an Mw.
      catalogue.add(c.reports[i], ("f" + std::to_string(i)).c_str());
    }
    const std::vector<Event> events = catalogue.events();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(events[0].preferred_magnitude);
    const Magnitude& m = events[0].magnitudes[*events[0].preferred_magnitude];
    EXPECT_EQ(m.type + "=" + std::to_string(m.value).substr(0, 3), c.preferred);
  }
}

// Identifiers: from the catalogue and id, else a digest; every one valid,
// each distinct, the same for the same values.
TEST(EventCatalogue, IdentifiersAreResourceIdentifiersAndStable) {
  EventCatalogue catalogue;
  v0seed_test::CapturedMessages captured;
  catalogue.add(report("NC", "72282711", "2014/08/24 10:20:44", 38, 11), "a.v0");
  catalogue.add(report("NC", "72282711", "2014/08/24 10:20:44", 39, 11), "b.v0");
  // Without RcrdId the identifier has to come from the values. The < in the agency is not allowed
  // by the pattern, so the check below would catch it if it were copied into an identifier.
  catalogue.add(report("", "", "2024/03/15 08:31:02", 34, 8, 4.2, "<A&B>"), "c.v0");
  const std::vector<Event> events = catalogue.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].public_id, "quakeml:nc.anss.org/Event/NC/72282711");
  EXPECT_EQ(events[0].label, "nc72282711");
  // rfind with position 0 can match only at the start, so this tests for the prefix and leaves the
  // digest after it open.
  EXPECT_EQ(events[0].origins[0].public_id.rfind("quakeml:nc.anss.org/Origin/NC/72282711/", 0), 0u);
  EXPECT_EQ(events[1].public_id.rfind("smi:local/v0quakeml/Event/", 0), 0u);
  std::vector<std::string> ids;
  for (const Event& e : events) {
    ids.push_back(e.public_id);
    for (const Origin& o : e.origins) ids.push_back(o.public_id);
    for (const Magnitude& m : e.magnitudes) ids.push_back(m.public_id);
  }
  // The first event has two origins with a magnitude each, which makes 1 + 2 + 2 = 5; the second
  // has one of each, 3 more.
  EXPECT_EQ(ids.size(), 8u);
  for (const std::string& id : ids) {
    EXPECT_TRUE(std::regex_match(id, kResourceIdentifier)) << id;
  }
  std::vector<std::string> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  // On a sorted list equal identifiers are neighbours, and unique returns the end only if there
  // are none.
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "identifiers repeat";
}

// The three outputs of one event with a hostile name and agency, and of an
// event without origin.
TEST(Outputs, TextAndMseed2sacLines) {
  EventCatalogue catalogue;
  v0seed_test::CapturedMessages captured;
  EventReport r = report("NC", "72282711", "2014/08/24 10:20:44.5", 38.2155, 11.25, 6.02);
  r.name = "A|B <C>";
  r.magnitudes = {{"Mw", 6.02, "", 0}};
  catalogue.add(r, "a.v0");
  // The latitude is given but the time is not, and without a time there is no origin: the row of
  // nc9 below has its time, place and author columns empty.
  EventReport no_origin = report("NC", "9", nullptr, 38, 11);
  no_origin.depth_km.reset();
  catalogue.add(no_origin, "z.v0");
  EventReport shallow = report("", "", "2014/01/07 04:05:00", -33.5, 0, 4.0);
  // Makes the depth unknown and not zero, so both line formats leave its field empty.
  shallow.depth_km.reset();
  shallow.name = "Valparaiso";
  // Added last but earliest in time, so it becomes events[0] and heads both outputs.
  catalogue.add(shallow, "s.v0");
  const std::vector<Event> events = catalogue.events();
  ASSERT_EQ(events.size(), 3u);
  // The first label is taken from the event because it is a digest. The | in the name becomes a
  // blank here, where it separates columns, but stays in the mseed2sac line, whose fields are
  // separated by slashes.
  EXPECT_EQ(event_text(events),
            "#EventID | Time | Latitude | Longitude | Depth/km | Author | Catalog | Contributor | "
            "ContributorID | MagType | Magnitude | MagAuthor | EventLocationName\n" +
                events[0].label +
                "|2014-01-07T04:05:00|-33.5|-122||NCSN||||ML|4||Valparaiso\n"
                "nc72282711|2014-08-24T10:20:44.5|38.2155|-122|11.25|NCSN|NC|NC|72282711|Mw|6.02||"
                "A B <C>\n"
                "nc9||||||NC|NC|9|ML|5||Test Hills\n");
  {
    // A capture of its own, so that only the message about the left-out line is compared and not
    // those written while adding.
    v0seed_test::CapturedMessages lines_captured;
    EXPECT_EQ(mseed2sac_events(events),
              "2014,007,04:05:00/-33.5/-122//Valparaiso\n"
              "2014,236,10:20:44.5/38.2155/-122/11.25/A|B <C>\n");
    EXPECT_EQ(lines_captured.text(), "z.v0: event nc9 has no origin; no mseed2sac line for it\n");
  }
  // The second argument is the creation time in seconds since 1970: 1700000000 is 19675 days and
  // 80000 seconds, that is 2023-11-14 at 22:13:20.
  const std::string xml = quakeml_document(events, 1700000000);
  EXPECT_NE(xml.find("<text>A|B &lt;C&gt;</text>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<value>2014-08-24T10:20:44.5Z</value>"), std::string::npos);
  // QuakeML gives depth in metres, so 11.25 km is written as 11250.
  EXPECT_NE(xml.find("<depth>\n          <value>11250</value>"), std::string::npos);
  EXPECT_NE(xml.find("<creationTime>2023-11-14T22:13:20.000Z</creationTime>"), std::string::npos);
}

}  // namespace
