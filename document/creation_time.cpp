// The Created time of a document: now, or SOURCE_DATE_EPOCH for builds that
// must give the same bytes every time (reproducible builds, tests).
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "v0seed/document.h"
#include "v0seed/message.h"
#include "v0seed/timescale.h"

namespace v0seed {
namespace {

constexpr const char* kMsgBadEpoch =
    "SOURCE_DATE_EPOCH \"%s\" is not a whole number of seconds since 1970; no document "
    "written\n";
constexpr const char* kMsgEpochOutsideYears =
    "SOURCE_DATE_EPOCH \"%s\" falls outside the years 1 to 9999; no document written\n";
// The first second of the year 1 and the last of the year 9999, in seconds
// since 1970: the span of the Created time's four-digit year.
constexpr long long kFirstSecondOfYear1 = -62135596800LL;
constexpr long long kLastSecondOfYear9999 = 253402300799LL;

}  // namespace

bool document_creation_seconds(long long* created) {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || epoch[0] == '\0') {
    *created = static_cast<long long>(std::time(nullptr));
    return true;
  }
  // Digits with an optional minus sign, nothing else: the form of date +%s.
  long long seconds = 0;
  const char* end = epoch + std::strlen(epoch);
  const auto r = std::from_chars(epoch, end, seconds);
  if (r.ec != std::errc() || r.ptr != end || *epoch == '+') {
    v0seed::message(kMsgBadEpoch, epoch);
    return false;
  }
  if (seconds < kFirstSecondOfYear1 || seconds > kLastSecondOfYear9999) {
    v0seed::message(kMsgEpochOutsideYears, epoch);
    return false;
  }
  *created = seconds;
  return true;
}

bool document_creation_time(INT_TIME* created) {
  long long seconds = 0;
  if (!document_creation_seconds(&seconds)) return false;
  *created = nepoch_to_int(static_cast<double>(seconds));
  return true;
}

}  // namespace v0seed
