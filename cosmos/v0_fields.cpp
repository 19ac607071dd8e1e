// Column slicing and number conversion for the V0 parser: the portable build
// of the field conversion, the choice of a build by instruction set, and the
// conversions that have no other build (header integers, reals, wide samples).
#include "v0_fields.h"

#include <cstdlib>
#include <cstring>

#include "v0_fields_loops.h"
#include "v0_numbers.h"
#include "v0seed/isa_builds.h"

using v0seed::detail::decimal;
using v0seed::detail::eight_columns;
using v0seed::detail::is_c_space;
using v0seed::detail::sample;
using v0seed::detail::V0FieldsBuild;

namespace v0seed {
namespace detail {
namespace {

// The four-field step of the portable build: each field eight bytes at a
// time, as one 64-bit number.
struct FourPlain {
  static bool convert(const char* p, std::int32_t* out) {
    for (int k = 0; k < 4; ++k) {
      if (!eight_columns(p + 8 * k, out + k)) return false;
    }
    return true;
  }
};

}  // namespace

const V0FieldsBuild kV0FieldsPortable = PlainBuild<FourPlain, NoTwo, ScanPlain>::kBuild;

namespace {

// The field conversion's builds, by instruction set.
#ifdef V0SEED_X86_64_BUILDS
const IsaBuilds<V0FieldsBuild> kBuilds({&kV0FieldsPortable, &kV0FieldsSse2, &kV0FieldsAvx2});
#else
const IsaBuilds<V0FieldsBuild> kBuilds({&kV0FieldsPortable, nullptr, nullptr});
#endif

}  // namespace

const V0FieldsBuild& v0_fields_build(Isa isa) {
  return kBuilds.for_isa(isa);
}

const V0FieldsBuild& active_v0_fields_build() {
  return kBuilds.active();
}

}  // namespace detail
}  // namespace v0seed

std::int32_t v0_decimal(std::string_view s) {
  return decimal(s.data(), s.data() + s.size());
}

std::int32_t v0_sample(std::string_view s) {
  return sample(s.data(), s.data() + s.size());
}

namespace {

// The powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals ("  -999.000000", "37.746639"): white space, a sign, digits
// with or without a fraction, then the end of the text, a NUL or white
// space. When all the digits make an integer m of at most 2^53 and the
// fraction has at most 22 digits, m and 10^digits are exact doubles and their
// quotient is the correctly rounded value, which is what strtod gives too.
// False for anything else.
bool plain_decimal(std::string_view s, double* out) {
  const char* p = s.data();
  const char* const e = p + s.size();
  while (p < e && is_c_space(*p)) ++p;
  bool neg = false;
  if (p < e && (*p == '-' || *p == '+')) neg = *p++ == '-';
  std::uint64_t m = 0;
  int digits = 0;
  int fraction = 0;
  bool point = false;
  for (; p < e; ++p) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (d <= 9) {
      if (++digits > 19) return false;
      m = m * 10 + d;
      fraction += point ? 1 : 0;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || m > (std::uint64_t{1} << 53) || fraction > 22) return false;
  if (p < e && *p != '\0' && !is_c_space(*p)) return false;
  const double v = static_cast<double>(m) / kExactPowersOfTen[fraction];
  *out = neg ? -v : v;
  return true;
}

}  // namespace

double v0_real(std::string_view s) {
  double v;
  if (plain_decimal(s, &v)) return v;
  char buf[V0_MAX_LINE_CHARS + 3];
  const std::size_t n = s.size() < sizeof buf - 1 ? s.size() : sizeof buf - 1;
  if (n > 0) std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return std::strtod(buf, nullptr);
}

void v0_split_decimal(v0seed::Isa isa, const char* line, std::size_t len, std::size_t w,
                      std::size_t count, std::int32_t* out) {
  v0seed::detail::v0_fields_build(isa).split_decimal(line, len, w, count, out);
}

void v0_split_decimal(const char* line, std::size_t len, std::size_t w, std::size_t count,
                      std::int32_t* out) {
  // One value a line ((1I8) data lines): the field alone, without the loops
  // over a line's fields.
  if (count == 1 && w == 8 && len >= 8) {
    if (!eight_columns(line, out)) *out = decimal(line, line + 8);
    return;
  }
  v0seed::detail::active_v0_fields_build().split_decimal(line, len, w, count, out);
}

void v0_split_sample(const char* line, std::size_t len, std::size_t w, std::size_t count,
                     std::int32_t* out) {
  // Nine digits and a sign at most: within the 32-bit range, where both
  // conversions agree.
  if (w <= 9) {
    v0_split_decimal(line, len, w, count, out);
    return;
  }
  for (std::size_t j = 0; j < count; ++j) {
    const std::string_view field = v0_columns(line, len, j * w, w);
    out[j] = sample(field.data(), field.data() + field.size());
  }
}

void v0_split_real(const char* line, std::size_t len, std::size_t w, std::size_t count,
                   double* out) {
  for (std::size_t j = 0; j < count; ++j) {
    out[j] = v0_real(v0_columns(line, len, j * w, w));
  }
}
