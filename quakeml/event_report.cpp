// What one entry's header tells of its earthquake: text lines 2 to 4, real
// header values 9 to 15 and the RcrdId comment, read as untrusted text.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "v0seed/quakeml.h"

namespace v0seed {

namespace {

// Real header slots of the earthquake.
constexpr int kLatitudeSlot = 9;
constexpr int kLongitudeSlot = 10;
constexpr int kDepthSlot = 11;
constexpr int kMomentMagnitudeSlot = 12;
constexpr int kSurfaceWaveMagnitudeSlot = 13;
constexpr int kLocalMagnitudeSlot = 14;
constexpr int kOtherMagnitudeSlot = 15;
// The types of the slots, and of the other magnitude when text line 3 names none.
constexpr char kMw[] = "Mw";
constexpr char kMs[] = "Ms";
constexpr char kMl[] = "ML";
constexpr char kUnnamedMagnitude[] = "M";
// A type that text line 3 does not list ranks after every listed one.
constexpr int kUnlistedRank = 100;

// Lengths the schema allows (agencyID 64, magnitude type 32 characters), and
// those of a RcrdId's catalogue and event id.
constexpr size_t kMaxAgency = 64;
constexpr size_t kMaxMagnitudeType = 32;
constexpr size_t kMaxCatalogue = 8;
constexpr size_t kMaxEventId = 32;

constexpr std::string_view kRecordOf = "Record of ";
constexpr std::string_view kEarthquakeOf = " Earthquake of";
constexpr std::string_view kHypocenter = "Hypocenter:";
constexpr std::string_view kDepthLabel = "H=";
constexpr std::string_view kKm = "km";
constexpr std::string_view kOriginLabel = "Origin:";
constexpr std::string_view kRecordId = "RcrdId:";

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view skip_blanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return s.substr(i);
}

std::string_view trim(std::string_view s, std::string_view drop) {
  const size_t b = s.find_first_not_of(drop);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(drop) - b + 1);
}

// The text after label, where the line holds it; empty view otherwise.
std::optional<std::string_view> after(std::string_view line, std::string_view label) {
  const size_t at = line.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + label.size());
}

// A decimal number at the start of s (after blanks); s moves past it.
std::optional<double> take_number(std::string_view* s) {
  const std::string_view t = skip_blanks(*s);
  const char* first = t.data();
  // from_chars takes no '+'; a sign the header may write is allowed.
  if (!t.empty() && t[0] == '+') ++first;
  double v = 0.0;
  const auto r = std::from_chars(first, t.data() + t.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  *s = t.substr(static_cast<size_t>(r.ptr - t.data()));
  return v;
}

// A whole number of exactly `digits` digits at the start of s; s moves past it.
std::optional<int> take_digits(std::string_view* s, size_t digits) {
  if (s->size() < digits) return std::nullopt;
  int v = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = (*s)[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  s->remove_prefix(digits);
  return v;
}

bool take_char(std::string_view* s, char c) {
  if (s->empty() || s->front() != c) return false;
  s->remove_prefix(1);
  return true;
}

// The text inside parentheses at the start of s (after blanks), trimmed and
// cut to max characters; empty when there is none.
std::string parenthesised(std::string_view s, size_t max) {
  s = skip_blanks(s);
  if (!take_char(&s, '(')) return {};
  const size_t close = s.find(')');
  if (close == std::string_view::npos) return {};
  return std::string(trim(s.substr(0, close), " \t").substr(0, max));
}

bool in_range(const std::optional<double>& v, double limit) {
  return v && *v >= -limit && *v <= limit;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string catalogue_text(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool letters_and_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
}

// The catalogue and event id of the first comment "RcrdId: CAT.ID.NET.STA.CHA.LOC"
// whose two first fields are letters and digits.
void read_record_id(const char* comments, EventReport* r) {
  std::string_view rest = comments != nullptr ? comments : "";
  for (auto text = after(rest, kRecordId); text; text = after(rest, kRecordId)) {
    rest = *text;
    const std::string_view token =
        skip_blanks(rest).substr(0, skip_blanks(rest).find_first_of(" \t\r\n"));
    const size_t dot = token.find('.');
    if (dot == std::string_view::npos) continue;
    const std::string_view catalogue = token.substr(0, dot);
    const std::string_view id = token.substr(dot + 1, token.find('.', dot + 1) - dot - 1);
    if (catalogue.size() > kMaxCatalogue || id.size() > kMaxEventId ||
        !letters_and_digits(catalogue) || !letters_and_digits(id)) {
      continue;
    }
    r->catalogue = catalogue_text(catalogue);
    r->event_id = std::string(id);
    return;
  }
}

// The name on text line 2.
std::string read_name(std::string_view line) {
  if (const auto rest = after(line, kRecordOf)) line = *rest;
  const size_t end = line.rfind(kEarthquakeOf);
  if (end != std::string_view::npos) line = line.substr(0, end);
  return std::string(trim(line, " \t,"));
}

// A magnitude as text line 3 lists it: "TYPE=VALUE" with an agency in
// parentheses after it.
struct ListedMagnitude {
  std::string type;
  double value;
  std::string agency;
};

// Hypocentre and magnitudes of text line 3.
struct HypocenterLine {
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<double> depth_km;
  std::vector<ListedMagnitude> magnitudes;
};

HypocenterLine read_hypocenter(std::string_view line) {
  HypocenterLine h;
  const auto rest = after(line, kHypocenter);
  if (!rest) return h;
  std::string_view s = *rest;
  h.latitude = take_number(&s);
  if (h.latitude) h.longitude = take_number(&s);
  s = skip_blanks(s);
  if (s.substr(0, kDepthLabel.size()) == kDepthLabel) {
    s.remove_prefix(kDepthLabel.size());
    const std::optional<double> depth = take_number(&s);
    if (depth && s.substr(0, kKm.size()) == kKm) {
      h.depth_km = depth;
      s.remove_prefix(kKm.size());
    }
  }
  // Each '=' after a type that begins with M or m.
  for (size_t eq = s.find('='); eq != std::string_view::npos; eq = s.find('=')) {
    size_t b = eq;
    while (b > 0 && (std::isalnum(static_cast<unsigned char>(s[b - 1])) || s[b - 1] == '_')) --b;
    const std::string_view type = s.substr(b, eq - b);
    // Past the '=', and past the value when there is one.
    s = s.substr(eq + 1);
    const std::optional<double> value = take_number(&s);
    if (!value || type.empty() || type.size() > kMaxMagnitudeType ||
        (type[0] != 'M' && type[0] != 'm')) {
      continue;
    }
    h.magnitudes.push_back({std::string(type), *value, parenthesised(s, kMaxAgency)});
  }
  return h;
}

// Which of the slots' types a type of text line 3 is: 0 Mw, 1 Ms, 2 ML, 3 another.
int slot_kind(const std::string& type) {
  const auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string t = lower(type);
  if (t == "mw") return 0;
  if (t == "ms") return 1;
  if (t == "ml") return 2;
  return 3;
}

}  // namespace

int CivilTime::day_of_year() const {
  int days = day;
  for (int m = 1; m < month; ++m) days += days_in_month(year, m);
  return days;
}

std::string CivilTime::iso() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                second);
  std::string out = buf;
  if (usec != 0) {
    std::snprintf(buf, sizeof buf, ".%06d", usec);
    std::string fraction = buf;
    while (fraction.back() == '0') fraction.pop_back();
    out += fraction;
  }
  return out;
}

std::optional<CivilTime> parse_civil_time(std::string_view text) {
  std::string_view s = skip_blanks(text);
  CivilTime t;
  const auto y = take_digits(&s, 4);
  if (!y || !take_char(&s, '/')) return std::nullopt;
  const auto mo = take_digits(&s, 2);
  if (!mo || !take_char(&s, '/')) return std::nullopt;
  const auto d = take_digits(&s, 2);
  if (!d) return std::nullopt;
  const std::string_view before = s;
  s = skip_blanks(s);
  if (s.size() == before.size()) return std::nullopt;  // no blank between date and time
  const auto h = take_digits(&s, 2);
  if (!h || !take_char(&s, ':')) return std::nullopt;
  const auto mi = take_digits(&s, 2);
  if (!mi || !take_char(&s, ':')) return std::nullopt;
  const auto sec = take_digits(&s, 2);
  if (!sec) return std::nullopt;
  int usec = 0;
  if (take_char(&s, '.')) {
    int digits = 0;
    while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
      if (++digits > 6) return std::nullopt;
      usec = usec * 10 + (s[0] - '0');
      s.remove_prefix(1);
    }
    if (digits == 0) return std::nullopt;
    for (int i = digits; i < 6; ++i) usec *= 10;
  }
  if (!s.empty() && !is_blank(s[0])) return std::nullopt;
  t.year = *y;
  t.month = *mo;
  t.day = *d;
  t.hour = *h;
  t.minute = *mi;
  t.second = *sec;
  t.usec = usec;
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

EventReport event_report(const v0_cosmos& entry) {
  EventReport r;
  read_record_id(entry.getCommentLines(), &r);
  r.name = read_name(entry.getEarthquakeLine());

  // Text line 4: the time, a zone that must be UTC if one is written, then
  // the agency.
  if (const auto rest = after(entry.getOriginLine(), kOriginLabel)) {
    r.time = parse_civil_time(*rest);
    std::string_view s = skip_blanks(*rest);
    // Past the date and the time, to the zone or the agency.
    for (int word = 0; word < 2; ++word) {
      s = skip_blanks(s.substr(std::min(s.size(), s.find_first_of(" \t"))));
    }
    const std::string_view zone = s.substr(0, s.find_first_of(" \t("));
    if (!zone.empty() && zone != "UTC" && zone != "GMT" && zone != "Z") r.time.reset();
    r.agency = parenthesised(s.substr(zone.size()), kMaxAgency);
  }

  // The hypocentre: the real header, else text line 3.
  const HypocenterLine line3 = read_hypocenter(entry.getHypocenterLine());
  const auto slot = [&entry](int i) -> std::optional<double> {
    const double v = entry.getRealHeaderValue(i);
    return entry.isKnownReal(v) ? std::optional<double>(v) : std::nullopt;
  };
  r.latitude = slot(kLatitudeSlot);
  if (!in_range(r.latitude, 90.0))
    r.latitude = in_range(line3.latitude, 90.0) ? line3.latitude : std::nullopt;
  r.longitude = slot(kLongitudeSlot);
  if (!in_range(r.longitude, 180.0)) {
    r.longitude = in_range(line3.longitude, 180.0) ? line3.longitude : std::nullopt;
  }
  r.depth_km = slot(kDepthSlot);
  if (!r.depth_km) r.depth_km = line3.depth_km;

  // The magnitudes: each slot's value, else the listed one of its type; then
  // the listed ones no slot stands for.
  struct SlotType {
    int slot;
    const char* type;
  };
  const SlotType slots[] = {{kMomentMagnitudeSlot, kMw},
                            {kSurfaceWaveMagnitudeSlot, kMs},
                            {kLocalMagnitudeSlot, kMl},
                            {kOtherMagnitudeSlot, nullptr}};
  std::vector<bool> used(line3.magnitudes.size(), false);
  for (size_t k = 0; k < 4; ++k) {
    // The listed magnitude of this slot: of its kind, and for the other
    // slot the first listed type that is none of the three.
    std::optional<size_t> listed;
    for (size_t i = 0; i < line3.magnitudes.size() && !listed; ++i) {
      if (slot_kind(line3.magnitudes[i].type) == static_cast<int>(k)) listed = i;
    }
    MagnitudeReport m;
    if (slots[k].type != nullptr) {
      m.type = slots[k].type;
    } else {
      m.type = listed ? line3.magnitudes[*listed].type : kUnnamedMagnitude;
    }
    m.rank = listed ? static_cast<int>(*listed) : kUnlistedRank + slots[k].slot;
    if (listed) m.agency = line3.magnitudes[*listed].agency;
    if (const std::optional<double> v = slot(slots[k].slot)) {
      m.value = *v;
    } else if (listed) {
      m.value = line3.magnitudes[*listed].value;
    } else {
      continue;
    }
    if (listed) used[*listed] = true;
    r.magnitudes.push_back(m);
  }
  for (size_t i = 0; i < line3.magnitudes.size(); ++i) {
    if (used[i]) continue;
    const ListedMagnitude& l = line3.magnitudes[i];
    r.magnitudes.push_back({l.type, l.value, l.agency, static_cast<int>(i)});
  }
  std::sort(r.magnitudes.begin(), r.magnitudes.end());
  r.magnitudes.erase(std::unique(r.magnitudes.begin(), r.magnitudes.end()), r.magnitudes.end());
  return r;
}

}  // namespace v0seed
