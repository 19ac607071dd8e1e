// The SSE2 build of the field conversion: four eight-column fields (32
// columns) in two SSE2 registers, the fields left over two at a time.
#include "v0_fields_sse2.h"
#include "v0_fields_loops.h"

#ifdef V0SEED_X86_64_BUILDS

namespace v0seed {
namespace detail {

const V0FieldsBuild kV0FieldsSse2 = PlainBuild<FourSse2, TwoSse2, ScanSse2>::kBuild;

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_X86_64_BUILDS
