// The events as a QuakeML 1.2 document (Basic Event Description).
#include <cmath>
#include <string>

#include "digest.h"
#include "v0seed/quakeml.h"
#include "v0seed/version.h"
#include "v0seed/xml_text.h"

namespace v0seed {

namespace {

// Builds one XML string from a list of events. quakeml_document writes the envelope and its
// creation info, then hands each event to event_element, which writes the origins and magnitudes
// with the help of quantity and agency. All of them append to the same XmlText, so call order is
// element order and each open needs its matching close.
constexpr char kQuakemlNamespace[] = "http://quakeml.org/xmlns/quakeml/1.2";
constexpr char kBedNamespace[] = "http://quakeml.org/xmlns/bed/1.2";
constexpr char kAuthor[] = "v0quakeml " V0SEED_VERSION_STRING;
constexpr char kEventParametersStem[] = "smi:local/v0quakeml/EventParameters/";
constexpr char kEventType[] = "earthquake";
constexpr char kNameType[] = "earthquake name";

// A quantity: <tag><value>text</value></tag>.
void quantity(XmlText& x, const char* tag, const std::string& value) {
  x.open(tag);
  x.leaf("value", value);
  x.close(tag);
}

// An empty id writes nothing at all, so no creationInfo appears without an agencyID.
void agency(XmlText& x, const std::string& id) {
  if (id.empty()) return;
  x.open("creationInfo");
  x.leaf("agencyID", id);
  x.close("creationInfo");
}

void event_element(XmlText& x, const Event& e) {
  x.open("event", {{"publicID", e.public_id}});
  // preferred_origin is a position in e.origins, not an identifier, and must be within range; the
  // element carries the public_id found there.
  if (e.preferred_origin) x.leaf("preferredOriginID", e.origins[*e.preferred_origin].public_id);
  if (e.preferred_magnitude) {
    x.leaf("preferredMagnitudeID", e.magnitudes[*e.preferred_magnitude].public_id);
  }
  x.leaf("type", kEventType);
  for (const std::string& name : e.names) {
    x.open("description");
    x.leaf("text", name);
    x.leaf("type", kNameType);
    x.close("description");
  }
  for (const Origin& o : e.origins) {
    x.open("origin", {{"publicID", o.public_id}});
    quantity(x, "time", o.time.iso() + "Z");
    quantity(x, "latitude", xml_number(o.latitude));
    quantity(x, "longitude", xml_number(o.longitude));
    // Metres, to the millimetre: the header gives kilometres to six decimals.
    if (o.depth_km) quantity(x, "depth", xml_number(std::round(*o.depth_km * 1e6) / 1e3));
    agency(x, o.agency);
    x.close("origin");
  }
  for (const Magnitude& m : e.magnitudes) {
    x.open("magnitude", {{"publicID", m.public_id}});
    quantity(x, "mag", xml_number(m.value));
    x.leaf("type", m.type);
    // Links the magnitude to an origin of the same event, again by position; without one the
    // element is left out.
    if (m.origin) x.leaf("originID", e.origins[*m.origin].public_id);
    agency(x, m.agency);
    x.close("magnitude");
  }
  x.close("event");
}

}  // namespace

std::string quakeml_document(const std::vector<Event>& events, long long created) {
  // The document's own identifier stands for the events it holds.
  std::string ids;
  // The newline keeps neighbouring identifiers apart: "ab", "c" and "a", "bc" would otherwise join
  // to the same text. Event order counts too, but created does not.
  for (const Event& e : events) ids += e.public_id + "\n";
  XmlText x;
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  // The default namespace covers the unprefixed elements below; only the root takes the q prefix.
  x.open("q:quakeml", {{"xmlns:q", kQuakemlNamespace}, {"xmlns", kBedNamespace}});
  x.open("eventParameters", {{"publicID", kEventParametersStem + detail::digest(ids)}});
  x.open("creationInfo");
  x.leaf("author", kAuthor);
  x.leaf("creationTime", xml_date_of_seconds(created));
  x.close("creationInfo");
  for (const Event& e : events) event_element(x, e);
  x.close("eventParameters");
  x.close("q:quakeml");
  return x.take();
}

}  // namespace v0seed
