// The events as text: the FDSN event table that fdsnws-event gives for
// format=text, and the event lines of mseed2sac -E.
#include <cstdio>
#include <string>

#include "v0seed/message.h"
#include "v0seed/quakeml.h"
#include "v0seed/xml_text.h"

namespace v0seed {

namespace {

constexpr const char* kMsgNoEventLine = "%s: event %s has no origin; no mseed2sac line for it\n";

constexpr char kHeader[] =
    "#EventID | Time | Latitude | Longitude | Depth/km | Author | Catalog | Contributor | "
    "ContributorID | MagType | Magnitude | MagAuthor | EventLocationName\n";

}  // namespace

std::string event_text(const std::vector<Event>& events) {
  std::string out = kHeader;
  for (const Event& e : events) {
    const Origin* o = e.preferred_origin ? &e.origins[*e.preferred_origin] : nullptr;
    const Magnitude* m = e.preferred_magnitude ? &e.magnitudes[*e.preferred_magnitude] : nullptr;
    const std::string fields[] = {
        table_field(e.label),
        o ? o->time.iso() : std::string(),
        o ? xml_number(o->latitude) : std::string(),
        o ? xml_number(o->longitude) : std::string(),
        o && o->depth_km ? xml_number(*o->depth_km) : std::string(),
        o ? table_field(o->agency) : std::string(),
        table_field(e.catalogue),
        table_field(e.catalogue),
        table_field(e.event_id),
        m ? table_field(m->type) : std::string(),
        m ? xml_number(m->value) : std::string(),
        m ? table_field(m->agency) : std::string(),
        e.names.empty() ? std::string() : table_field(e.names.front()),
    };
    for (const std::string& f : fields) {
      if (&f != fields) out += '|';
      out += f;
    }
    out += '\n';
  }
  return out;
}

std::string mseed2sac_events(const std::vector<Event>& events) {
  std::string out;
  for (const Event& e : events) {
    if (!e.preferred_origin) {
      v0seed::message(kMsgNoEventLine, e.file.c_str(), e.label.c_str());
      continue;
    }
    const Origin& o = e.origins[*e.preferred_origin];
    // The time as YEAR,DAY,HH:MM:SS with the fraction the origin has.
    const std::string iso = o.time.iso();
    char day[32];
    std::snprintf(day, sizeof day, "%04d,%03d,", o.time.year, o.time.day_of_year());
    out += day + iso.substr(iso.find('T') + 1);
    out += '/' + xml_number(o.latitude) + '/' + xml_number(o.longitude) + '/';
    if (o.depth_km) out += xml_number(*o.depth_km);
    out += '/';
    // mseed2sac reads the rest of the line as the name, '/' and '|' included;
    // a name holds no line end (it comes from one line).
    if (!e.names.empty()) out += e.names.front();
    out += '\n';
  }
  return out;
}

}  // namespace v0seed
