// The text forms the programs' documents share: escaped character data,
// numbers and dates, an element writer for XML, and the fields of the
// bar-separated FDSN text tables.
#ifndef V0SEED_XML_TEXT_H
#define V0SEED_XML_TEXT_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "v0seed/timescale.h"

namespace v0seed {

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

// The instant seconds after 1970-01-01T00:00:00Z on the civil calendar
// (without leap seconds, as SOURCE_DATE_EPOCH and time() count), as xml_date
// writes a whole second: "2023-11-14T22:13:20.000Z". For the years 1 to 9999;
// no leap-second table is read.
std::string xml_date_of_seconds(long long seconds);

// The first instant at or after t that falls on a whole millisecond.
INT_TIME ceil_to_millisecond(INT_TIME t);

// True when a is earlier than b (either may be unnormalised).
bool time_before(const INT_TIME& a, const INT_TIME& b);

// A field of a bar-separated FDSN text table: a '|' or a line end would split
// the line, so each becomes a blank. The table is UTF-8, as its readers take
// it and as the XML documents of the same run write the same text: a byte
// that is not part of well-formed UTF-8 is its Latin-1 character.
std::string table_field(std::string_view text);

using XmlAttributes = std::vector<std::pair<const char*, std::string>>;

// Element text built with two blanks of indentation per level. Attribute
// values and element content are raw text, escaped here (xml_escape).
class XmlText {
 public:
  void open(const char* tag, const XmlAttributes& attributes = {});
  void close(const char* tag);
  // An element that holds text alone.
  void leaf(const char* tag, std::string_view text, const XmlAttributes& attributes = {});
  void number(const char* tag, double value) { leaf(tag, xml_number(value)); }
  // Text added as it is (the XML declaration).
  void raw(std::string_view text) { out_ += text; }
  std::string take() { return std::move(out_); }

 private:
  void indent() { out_.append(static_cast<size_t>(2 * depth_), ' '); }
  void start_tag(const char* tag, const XmlAttributes& attributes);

  std::string out_;
  int depth_ = 0;
};

}  // namespace v0seed

#endif  // V0SEED_XML_TEXT_H
