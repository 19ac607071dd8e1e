// The reports of a run told apart into events: one per RcrdId event, or per
// origin where there is none; each with its distinct origins and
// magnitudes, the preferred ones, and resource identifiers that the same
// inputs always give.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "digest.h"
#include "v0seed/message.h"
#include "v0seed/quakeml.h"
#include "v0seed/xml_text.h"

namespace v0seed {

namespace {

constexpr const char* kMsgNoEarthquake =
    "%s: the V0 header names no earthquake (no RcrdId event, no origin time and place); entry "
    "passed over\n";
constexpr const char* kMsgNoOrigin =
    "%s: event %s: the V0 header gives no %s of its origin; the event has no origin\n";
constexpr const char* kMsgOtherOrigin =
    "%s: event %s: origin %s differs from the preferred origin %s of %s; written as a further "
    "origin\n";

// Identifiers of events without RcrdId: the authority and the path before
// the digest.
constexpr char kLocalAuthority[] = "smi:local/v0quakeml";
// The authority of a catalogue's identifiers, after its code in lower case.
constexpr char kCatalogueAuthority[] = ".anss.org";
// The magnitude type that is preferred whenever an origin has it.
constexpr char kMomentMagnitude[] = "Mw";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string optional_number(const std::optional<double>& v) {
  return v ? xml_number(*v) : std::string();
}

// What tells an event without RcrdId: its origin's time and place.
using OriginPlace = std::tuple<std::optional<CivilTime>, std::optional<double>,
                               std::optional<double>, std::optional<double>>;

OriginPlace place_of(const EventReport& r) {
  return {r.time, r.latitude, r.longitude, r.depth_km};
}

// An origin's values, the key of the distinct origins of an event.
using OriginValues = std::tuple<CivilTime, double, double, std::optional<double>, std::string>;

OriginValues values_of(const EventReport& r) {
  return {*r.time, *r.latitude, *r.longitude, r.depth_km, r.agency};
}

std::string origin_text(const OriginValues& o) {
  return std::get<0>(o).iso() + "/" + xml_number(std::get<1>(o)) + "/" +
         xml_number(std::get<2>(o)) + "/" + optional_number(std::get<3>(o)) + "/" + std::get<4>(o);
}

// An origin as messages name it: "2014-08-24T10:20:44 38.2155 -122.311667
// 11.25 km (NCSN)".
std::string origin_summary(const Origin& o) {
  std::string s = o.time.iso() + " " + xml_number(o.latitude) + " " + xml_number(o.longitude);
  s += o.depth_km ? " " + xml_number(*o.depth_km) + " km" : std::string(" depth unknown");
  if (!o.agency.empty()) s += " (" + o.agency + ")";
  return s;
}

// The missing parts of a report's origin, as "time and latitude".
std::string missing_origin_parts(const EventReport& r) {
  std::vector<const char*> missing;
  if (!r.time) missing.push_back("time");
  if (!r.latitude) missing.push_back("latitude");
  if (!r.longitude) missing.push_back("longitude");
  std::string out;
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) out += i + 1 == missing.size() ? " and " : ", ";
    out += missing[i];
  }
  return out;
}

std::string catalogue_label(const std::string& catalogue, const std::string& id) {
  return lower(catalogue) + id;
}

struct Member {
  const EventReport* report;
  int recordings;
  const std::string* first_file;
};

// One event from the reports that make it.
Event make_event(const std::vector<Member>& members) {
  Event e;
  const EventReport& any = *members.front().report;
  e.catalogue = any.catalogue;
  e.event_id = any.event_id;
  // The identifiers' stem: the catalogue's event, else a digest of the place.
  std::string authority;
  std::string path;
  if (!e.catalogue.empty()) {
    authority = "quakeml:" + lower(e.catalogue) + kCatalogueAuthority;
    path = "/" + e.catalogue + "/" + e.event_id;
    e.public_id = authority + "/Event" + path;
    e.label = catalogue_label(e.catalogue, e.event_id);
  } else {
    authority = kLocalAuthority;
    const OriginPlace p = place_of(any);
    const std::string place = (std::get<0>(p) ? std::get<0>(p)->iso() : std::string()) + "/" +
                              optional_number(std::get<1>(p)) + "/" +
                              optional_number(std::get<2>(p)) + "/" +
                              optional_number(std::get<3>(p));
    e.label = detail::digest(place);
    e.public_id = authority + "/Event/" + e.label;
  }

  std::map<std::string, int> names;
  std::map<OriginValues, std::pair<int, std::string>> origins;  // recordings, first file
  for (const Member& m : members) {
    if (e.file.empty() || *m.first_file < e.file) e.file = *m.first_file;
    if (!m.report->name.empty()) names[m.report->name] += m.recordings;
    if (!m.report->has_origin()) continue;
    auto& o = origins[values_of(*m.report)];
    o.first += m.recordings;
    if (o.second.empty() || *m.first_file < o.second) o.second = *m.first_file;
  }
  std::vector<std::pair<int, std::string>> by_count;
  for (const auto& [name, count] : names) by_count.emplace_back(-count, name);
  std::sort(by_count.begin(), by_count.end());
  for (const auto& n : by_count) e.names.push_back(n.second);

  for (const auto& [values, seen] : origins) {
    Origin o;
    o.public_id = authority + "/Origin" + path + "/" + detail::digest(origin_text(values));
    std::tie(o.time, o.latitude, o.longitude, o.depth_km, o.agency) = values;
    o.recordings = seen.first;
    o.file = seen.second;
    // The origin most recordings give; of equals, the first.
    if (!e.preferred_origin || o.recordings > e.origins[*e.preferred_origin].recordings) {
      e.preferred_origin = e.origins.size();
    }
    e.origins.push_back(std::move(o));
  }

  // Magnitudes, each with the origin of the recordings that give it.
  using MagnitudeKey = std::tuple<std::optional<size_t>, int, std::string, double, std::string>;
  std::set<MagnitudeKey> magnitudes;
  for (const Member& m : members) {
    std::optional<size_t> origin;
    if (m.report->has_origin()) {
      origin =
          static_cast<size_t>(std::distance(origins.begin(), origins.find(values_of(*m.report))));
    }
    for (const MagnitudeReport& g : m.report->magnitudes) {
      magnitudes.emplace(origin, g.rank, g.type, g.value, g.agency);
    }
  }
  for (const auto& [origin, rank, type, value, agency] : magnitudes) {
    Magnitude g;
    g.origin = origin;
    g.rank = rank;
    g.type = type;
    g.value = value;
    g.agency = agency;
    const std::string of = origin ? e.origins[*origin].public_id : std::string("none");
    g.public_id = authority + "/Magnitude" + path + "/" +
                  detail::digest(of + "/" + type + "/" + xml_number(value) + "/" + agency);
    e.magnitudes.push_back(std::move(g));
  }
  // Of the preferred origin's magnitudes (else of all): Mw, else the lowest rank.
  const auto better = [](const Magnitude& a, const Magnitude& b) {
    return std::make_tuple(a.type != kMomentMagnitude, a.rank) <
           std::make_tuple(b.type != kMomentMagnitude, b.rank);
  };
  for (const bool of_preferred : {true, false}) {
    for (size_t i = 0; i < e.magnitudes.size(); ++i) {
      if (of_preferred && e.magnitudes[i].origin != e.preferred_origin) continue;
      if (!e.preferred_magnitude || better(e.magnitudes[i], e.magnitudes[*e.preferred_magnitude])) {
        e.preferred_magnitude = i;
      }
    }
    if (e.preferred_magnitude) break;
  }
  return e;
}

}  // namespace

namespace detail {

std::string digest(const std::string& text) {
  uint64_t h = 14695981039346656037ULL;  // FNV-1a, 64 bits
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace detail

void EventCatalogue::add(const EventReport& report, const char* file_name) {
  const std::string file = file_name != nullptr ? file_name : "";
  const bool named = report.has_record_id() || report.has_origin();
  if (!named) {
    // Reported once per file, not once per channel.
    if (passed_over_file_ != file) v0seed::message(kMsgNoEarthquake, file.c_str());
    passed_over_file_ = file;
    return;
  }
  auto [it, inserted] = reports_.try_emplace(report);
  Seen& seen = it->second;
  if (inserted || file < seen.first_file) seen.first_file = file;
  // A file counts once, however many channels it holds and however often
  // the list names it: a count by runs of one file would let the order of
  // the inputs change which origin is preferred.
  if (!seen.files.insert(file).second) return;
  seen.recordings = static_cast<int>(seen.files.size());
  if (!report.has_origin()) {
    v0seed::message(kMsgNoOrigin, file.c_str(),
                    catalogue_label(report.catalogue, report.event_id).c_str(),
                    missing_origin_parts(report).c_str());
  }
}

std::vector<Event> EventCatalogue::events() const {
  // The reports of each RcrdId event, and the places of its origins.
  std::map<std::pair<std::string, std::string>, std::vector<Member>> by_id;
  std::map<OriginPlace, std::set<std::pair<std::string, std::string>>> id_places;
  std::map<OriginPlace, std::vector<Member>> by_place;
  for (const auto& [report, seen] : reports_) {
    if (!report.has_record_id()) continue;
    const auto id = std::make_pair(report.catalogue, report.event_id);
    by_id[id].push_back({&report, seen.recordings, &seen.first_file});
    if (report.has_origin()) id_places[place_of(report)].insert(id);
  }
  // Reports without RcrdId: with the one RcrdId event of their place, else
  // by place.
  for (const auto& [report, seen] : reports_) {
    if (report.has_record_id()) continue;
    const Member m{&report, seen.recordings, &seen.first_file};
    const auto ids = id_places.find(place_of(report));
    if (ids != id_places.end() && ids->second.size() == 1) {
      by_id[*ids->second.begin()].push_back(m);
    } else {
      by_place[place_of(report)].push_back(m);
    }
  }

  std::vector<Event> events;
  for (const auto& group : by_id) events.push_back(make_event(group.second));
  for (const auto& group : by_place) events.push_back(make_event(group.second));
  const auto order = [](const Event& e) {
    const bool has = e.preferred_origin.has_value();
    return std::make_tuple(!has, has ? e.origins[*e.preferred_origin].time : CivilTime{},
                           e.public_id);
  };
  std::sort(events.begin(), events.end(),
            [&order](const Event& a, const Event& b) { return order(a) < order(b); });

  for (const Event& e : events) {
    if (!e.preferred_origin) continue;
    const Origin& preferred = e.origins[*e.preferred_origin];
    for (size_t i = 0; i < e.origins.size(); ++i) {
      if (i == *e.preferred_origin) continue;
      const Origin& o = e.origins[i];
      v0seed::message(kMsgOtherOrigin, o.file.c_str(), e.label.c_str(), origin_summary(o).c_str(),
                      origin_summary(preferred).c_str(), preferred.file.c_str());
    }
  }
  return events;
}

int describe_event(v0_cosmos* entry, const char* file_name, EventCatalogue* catalogue) {
  catalogue->add(event_report(*entry), file_name);
  return 0;
}

}  // namespace v0seed
