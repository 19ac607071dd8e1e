// The text forms of a StationXML document: escaped character data, numbers
// and dates.
#ifndef V0SEED_STATIONXML_XML_TEXT_H
#define V0SEED_STATIONXML_XML_TEXT_H

#include <string>
#include <string_view>

#include "v0seed/timescale.h"

namespace v0seed {

// The unit names every output of a response gives, in the FDSN spelling.
constexpr char kAccelerationUnit[] = "m/s**2";
constexpr char kVoltUnit[] = "V";
constexpr char kCountUnit[] = "count";

// The text as XML character data, fit for element content and for attribute
// values in double quotes: & < > " ' become entity references, and tab,
// newline and carriage return character references (so that an attribute
// keeps them). Well-formed UTF-8 passes unchanged; any other byte from 0x80 up
// is taken as Latin-1 and written in UTF-8; control characters that XML 1.0
// does not allow, and the non-characters U+FFFE and U+FFFF, become '?'.
std::string xml_escape(std::string_view text);

// The shortest decimal text that reads back as the same double ("37.86322",
// "29", "2.5e-07"); "NaN", "INF" and "-INF" for the values that have no
// decimal form, as xs:double writes them.
std::string xml_number(double value);

// The instant as ISO 8601 UTC with milliseconds, "2014-08-24T10:20:21.187Z"
// (microseconds below a millisecond are dropped). An instant inside an
// inserted leap second, which xs:dateTime cannot write as second 60, is
// written as the same fraction of the first second after it, as miniSEED
// readers that know no leap seconds place it.
std::string xml_date(INT_TIME t);

// The instant as xml_date writes it without the zone letter,
// "2014-08-24T10:20:21.187", as the FDSN station text and SAC pole-zero
// files write UTC times.
std::string plain_date(INT_TIME t);

// The first instant at or after t that falls on a whole millisecond.
INT_TIME ceil_to_millisecond(INT_TIME t);

// True when a is earlier than b (either may be unnormalised).
bool time_before(const INT_TIME& a, const INT_TIME& b);

}  // namespace v0seed

#endif  // V0SEED_STATIONXML_XML_TEXT_H
