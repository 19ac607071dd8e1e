// Steim1 and Steim2 frame packing: the portable build of the loops
// (steim_loops.h, compiled for the target's baseline) and the choice of a
// build by instruction set.
#include "steim.h"

#include "steim_loops.h"
#include "v0seed/isa.h"

namespace v0seed {
namespace detail {
namespace {

void form_portable(SteimScheme scheme, const int32_t* samples, std::size_t n, int32_t prev,
                   int32_t* diffs, uint8_t* fits, uint8_t* counts) {
  form_plain(scheme, samples, n, prev, diffs, fits, counts);
}

template <SteimScheme S, int Order>
FramesResult pack_portable(const int32_t* samples, const int32_t* diffs, const uint8_t* counts,
                           const uint8_t* pairs, std::size_t first, std::size_t n,
                           unsigned char* out, int nframes) {
  return pack_impl<S, Order, ScalarWords<Traits<S>::max_count>>(samples, diffs, counts, pairs,
                                                                first, n, out, nframes);
}

}  // namespace

const SteimBuild kSteimPortable = {
    form_portable,
    {{pack_portable<SteimScheme::steim1, 0>, pack_portable<SteimScheme::steim1, 1>},
     {pack_portable<SteimScheme::steim2, 0>, pack_portable<SteimScheme::steim2, 1>}}};

}  // namespace detail

namespace {

// The build of an instruction set: Steim has no loops of its own for SSE2,
// whose instructions the portable build already uses on x86-64.
const detail::SteimBuild& build_for(Isa isa) {
#ifdef V0SEED_X86_64_BUILDS
  if (isa == Isa::avx2) return detail::kSteimAvx2;
#else
  (void)isa;
#endif
  return detail::kSteimPortable;
}

}  // namespace

void form_differences(Isa isa, SteimScheme scheme, const int32_t* samples, std::size_t n,
                      int32_t prev, int32_t* diffs, uint8_t* fits, uint8_t* counts) {
  build_for(isa).form(scheme, samples, n, prev, diffs, fits, counts);
}

FramesResult pack_frames(Isa isa, SteimScheme scheme, const int32_t* samples, const int32_t* diffs,
                         const uint8_t* counts, const uint8_t* pairs, std::size_t first,
                         std::size_t n, unsigned char* out, int nframes, int wordorder) {
  const detail::FramesPacker pack =
      build_for(isa).pack[scheme == SteimScheme::steim2 ? 1 : 0][wordorder != 0 ? 1 : 0];
  return pack(samples, diffs, counts, pairs, first, n, out, nframes);
}

void form_differences(SteimScheme scheme, const int32_t* samples, std::size_t n, int32_t prev,
                      int32_t* diffs, uint8_t* fits, uint8_t* counts) {
  form_differences(active_isa(), scheme, samples, n, prev, diffs, fits, counts);
}

FramesResult pack_frames(SteimScheme scheme, const int32_t* samples, const int32_t* diffs,
                         const uint8_t* counts, const uint8_t* pairs, std::size_t first,
                         std::size_t n, unsigned char* out, int nframes, int wordorder) {
  return pack_frames(active_isa(), scheme, samples, diffs, counts, pairs, first, n, out, nframes,
                     wordorder);
}

}  // namespace v0seed
