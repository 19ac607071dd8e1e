// The SSE2 build of the field conversion: four eight-column fields (32
// columns) in two SSE2 registers, the fields left over two at a time.
#include "v0_fields_sse2.h"
#include "v0_fields_loops.h"

#ifdef V0SEED_X86_64_BUILDS

namespace v0seed {
namespace detail {
namespace {

void split_decimal_sse2(const char* line, std::size_t len, std::size_t w, std::size_t count,
                        std::int32_t* out) {
  split_decimal<FourSse2, TwoSse2>(line, len, w, count, out);
}

std::size_t rule_lines_sse2(const char* s, std::size_t avail, std::size_t fields, std::size_t count,
                            std::int32_t* out, std::size_t* lines) {
  return rule_lines_with<FourSse2>(s, avail, fields, count, out, lines);
}

bool four_one_field_lines_sse2(const char* p, std::size_t stride, std::int32_t* out) {
  return four_eight_column_lines<FourSse2>(p, stride, out);
}

}  // namespace

const V0FieldsBuild kV0FieldsSse2 = {split_decimal_sse2, rule_lines_sse2,
                                     four_one_field_lines_sse2};

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_X86_64_BUILDS
