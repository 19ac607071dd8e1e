// The earthquakes that COSMOS V0 recordings name, as QuakeML 1.2 (BED), as
// the FDSN event text table and as the event lines mseed2sac -E takes.
//
// Three parts, each usable alone:
// - EventReport: what one entry's header tells of the earthquake it
//   recorded (text lines 2 to 4, real header values 9 to 15, the RcrdId
//   comment);
// - EventCatalogue: the reports of many entries told apart into events,
//   each with its distinct origins and magnitudes and the preferred ones;
// - the outputs of those events: quakeml_document, event_text and
//   mseed2sac_events.
//
// Everything here runs on one thread (the messages go through the one sink).
// No leap-second table is read: origin times are civil UTC times as the
// header writes them.
#ifndef V0SEED_QUAKEML_H
#define V0SEED_QUAKEML_H

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "v0seed/v0_cosmos.h"

namespace v0seed {

// ---------------------------------------------------------------------------
// One entry's report.

// A UTC time on the civil calendar, to the microsecond.
struct CivilTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int usec = 0;
  auto fields() const { return std::tie(year, month, day, hour, minute, second, usec); }
  bool operator<(const CivilTime& o) const { return fields() < o.fields(); }
  bool operator==(const CivilTime& o) const { return fields() == o.fields(); }
  // Day of the year, 1 to 366.
  int day_of_year() const;
  // ISO 8601 without zone letter, "2014-08-24T10:20:44", with ".07" (the
  // fraction without trailing zeros) when the time has one.
  std::string iso() const;
};

// The time "YYYY/MM/DD HH:MM:SS" (seconds with up to six decimals) at the
// start of text, after blanks; absent when the text does not begin so, or
// names no instant of the years 1 to 9999 (second 60 included: the header's
// origin times are civil times without leap seconds).
std::optional<CivilTime> parse_civil_time(std::string_view text);

// A magnitude as one entry gives it.
struct MagnitudeReport {
  std::string type;    // "Mw", "Ms", "ML", or as text line 3 names it ("Md")
  double value = 0.0;  // the real header's value, else text line 3's
  std::string agency;  // in parentheses after the value on text line 3; may be empty
  // Where text line 3 lists the type (0 for the first), or 100 + the real
  // header slot for a type the line does not list: the order of preference
  // after Mw.
  int rank = 0;
  auto fields() const { return std::tie(type, value, agency, rank); }
  bool operator<(const MagnitudeReport& o) const { return fields() < o.fields(); }
  bool operator==(const MagnitudeReport& o) const { return fields() == o.fields(); }
};

// What an entry's header tells of the earthquake it recorded. An unknown
// value (the header's unknown value, or text it cannot be read from) is
// absent or empty.
struct EventReport {
  // The first two fields of the comment "| RcrdId: NC.72282711.NC.C031.HNE.01",
  // the catalogue (upper case) and the event's id in it, letters and digits
  // alone; both empty without such a comment.
  std::string catalogue;
  std::string event_id;
  // Text line 2: the name between "Record of " and " Earthquake of" (the
  // rest of the line when these are missing), without blanks and commas at
  // either end.
  std::string name;
  // Text line 4, "Origin: 2014/08/24 10:20:44 UTC (NCSN)": the time (UTC;
  // a time in another zone is not read) and the agency in parentheses.
  std::optional<CivilTime> time;
  std::string agency;
  // Real header values 9, 10 and 11 (degrees, degrees, km); where the real
  // header leaves one unknown, or out of range, text line 3's
  // ("Hypocenter: 38.21550 -122.31167 H= 11km").
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> depth_km;
  // Real header values 12 (Mw), 13 (Ms), 14 (ML) and 15 (the other
  // magnitude, of the first type text line 3 lists besides those three, else
  // "M"), each when known, else text line 3's value of that type; then every
  // further magnitude text line 3 lists ("Md=5.9(NC)"). Sorted.
  std::vector<MagnitudeReport> magnitudes;

  // An origin needs its time and place; the depth may be unknown.
  bool has_origin() const { return time && latitude && longitude; }
  bool has_record_id() const { return !catalogue.empty(); }
  auto fields() const {
    return std::tie(catalogue, event_id, name, time, agency, latitude, longitude, depth_km,
                    magnitudes);
  }
  bool operator<(const EventReport& o) const { return fields() < o.fields(); }
};

// The report of an entry.
EventReport event_report(const v0_cosmos& entry);

// ---------------------------------------------------------------------------
// The events.

struct Origin {
  std::string public_id;
  CivilTime time;
  double latitude = 0.0;
  double longitude = 0.0;
  std::optional<double> depth_km;
  std::string agency;  // may be empty
  // The recordings that give it: input files, each counted once however
  // many of its channels give it.
  int recordings = 0;
  std::string file;  // the first input file that gives it, by name
};

struct Magnitude {
  std::string public_id;
  std::string type;
  double value = 0.0;
  std::string agency;
  std::optional<size_t> origin;  // the origin of the recordings that give it (index)
  int rank = 0;
};

struct Event {
  std::string public_id;
  std::string catalogue;  // of the RcrdId, with event_id; empty without one
  std::string event_id;
  // What the FDSN text calls the event: the catalogue in lower case and the
  // id ("nc72282711", as ANSS writes it), else the last part of public_id.
  std::string label;
  std::vector<std::string> names;  // distinct, the one most recordings give first
  std::vector<Origin> origins;     // by time, latitude, longitude, depth, agency
  std::optional<size_t> preferred_origin;
  std::vector<Magnitude> magnitudes;  // by origin, rank, type, value, agency
  std::optional<size_t> preferred_magnitude;
  std::string file;  // the first input file that gives the event, by name
};

// The reports of a run, told apart into events once every file is read, so
// that the order of the inputs changes nothing.
class EventCatalogue {
 public:
  // Adds the report of an entry of file_name. An entry that names no
  // earthquake (neither a RcrdId event nor an origin time and place) is
  // passed over, and one with a RcrdId but without origin gives an event
  // without origin; each after a message naming the file (once per file,
  // not per channel).
  void add(const EventReport& report, const char* file_name);
  bool empty() const { return reports_.empty(); }

  // The events, sorted by the preferred origin's time (events without
  // origin last), then public_id. Entries with the same RcrdId catalogue
  // and id are one event; an entry without RcrdId joins the one RcrdId
  // event that has its origin (time, place, depth), else those of equal
  // origin make one event. The distinct origins of an event are each
  // written; the one most recordings (input files, not channels, so that a
  // building array of many channels outvotes no other station) give is
  // preferred (of equals, the first in their order), and each other one is
  // reported with the files that give it and the preferred one. The preferred magnitude is one of
  // the preferred origin's (else of any origin's): Mw when there is one, else the one text line 3
  // lists first, else by slot (Ms, ML, the other). Resource identifiers derive from the catalogue
  // and id
  // ("quakeml:nc.anss.org/Event/NC/72282711", origins and magnitudes below
  // it with a digest of their values), else from a digest of the origin
  // ("smi:local/v0quakeml/Event/..."): the same inputs give the same ones.
  std::vector<Event> events() const;

 private:
  struct Seen {
    // The files that gave it, each once however many of its channels did
    // and however often it was named (see Origin::recordings).
    std::set<std::string> files;
    int recordings = 0;      // files.size()
    std::string first_file;  // by name
  };
  std::map<EventReport, Seen> reports_;
  std::string passed_over_file_;  // the file of the last entry passed over
};

// Reads the entry's report into the catalogue. Always 0 (the form of an
// action of the file walk).
int describe_event(v0_cosmos* entry, const char* file_name, EventCatalogue* catalogue);

// ---------------------------------------------------------------------------
// The outputs.

// The QuakeML 1.2 document of the events (BED, valid against the official
// schema): eventParameters with the creation time (seconds since 1970, as
// document_creation_seconds gives them) and this program's name; per event
// its name as description of type "earthquake name", its origins (depth in
// metres, agency as creationInfo), magnitudes (with the origin they belong
// to), the preferred origin and magnitude and type "earthquake".
std::string quakeml_document(const std::vector<Event>& events, long long created);

// The FDSN event text table: the header line "#EventID | Time | Latitude |
// Longitude | Depth/km | Author | Catalog | Contributor | ContributorID |
// MagType | Magnitude | MagAuthor | EventLocationName", then one line per
// event with the preferred origin and magnitude, '|' between the fields,
// a field empty where unknown.
std::string event_text(const std::vector<Event>& events);

// One line per event in the form mseed2sac -E takes,
// "YEAR,DAY,HH:MM:SS/LAT/LON/DEPTH/NAME" (DEPTH in km, empty when unknown),
// from the preferred origin. An event without origin has none, after a
// message naming it.
std::string mseed2sac_events(const std::vector<Event>& events);

}  // namespace v0seed

#endif  // V0SEED_QUAKEML_H
