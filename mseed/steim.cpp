// Steim1 and Steim2 frame packing: the portable build of the loops
// (steim_loops.h, compiled for the target's baseline) and the choice of a
// build by instruction set.
#include "steim.h"

#include "steim_loops.h"
#include "v0seed/isa.h"
#include "v0seed/isa_builds.h"

namespace v0seed {
namespace detail {
namespace {

// Routes the forming of differences and the packing of frames to a build of the Steim loops, named
// by the caller or taken as the active one. For a stretch of samples, form_differences comes first
// and fills the caller's diffs, fits and counts; pack_frames then reads these arrays, with the
// fits array handed over as pairs. Nothing is kept here between the calls, so the caller must
// leave the arrays unchanged until the frames of that stretch are packed.
void form_portable(SteimScheme scheme, const int32_t* samples, std::size_t n, int32_t prev,
                   int32_t* diffs, uint8_t* fits, uint8_t* counts) {
  form_plain(scheme, samples, n, prev, diffs, fits, counts);
}

// Scheme and word order are template arguments, so each combination is a function of its own whose
// address can stand in the table below.
template <SteimScheme S, int Order>
FramesResult pack_portable(const int32_t* samples, const int32_t* diffs, const uint8_t* counts,
                           const uint8_t* pairs, std::size_t first, std::size_t n,
                           unsigned char* out, int nframes) {
  return pack_impl<S, Order, ScalarWords<Traits<S>::max_count>>(samples, diffs, counts, pairs,
                                                                first, n, out, nframes);
}

}  // namespace

// The position in the table is the meaning: the row is 0 for Steim1 and 1 for Steim2, the column 0
// for word order zero and 1 for nonzero. pack_frames indexes it that way, so the entries can't be
// reordered alone.
const SteimBuild kSteimPortable = {
    form_portable,
    {{pack_portable<SteimScheme::steim1, 0>, pack_portable<SteimScheme::steim1, 1>},
     {pack_portable<SteimScheme::steim2, 0>, pack_portable<SteimScheme::steim2, 1>}}};

}  // namespace detail

namespace {

// The Steim loops' builds, by instruction set: none of their own for SSE2,
// whose instructions the portable build already uses on x86-64.
#ifdef V0SEED_X86_64_BUILDS
const IsaBuilds<detail::SteimBuild> kBuilds({&detail::kSteimPortable, nullptr,
                                             &detail::kSteimAvx2});
#else
const IsaBuilds<detail::SteimBuild> kBuilds({&detail::kSteimPortable, nullptr, nullptr});
#endif

const detail::SteimBuild& build_for(Isa isa) {
  return kBuilds.for_isa(isa);
}

}  // namespace

void form_differences(Isa isa, SteimScheme scheme, const int32_t* samples, std::size_t n,
                      int32_t prev, int32_t* diffs, uint8_t* fits, uint8_t* counts) {
  build_for(isa).form(scheme, samples, n, prev, diffs, fits, counts);
}

FramesResult pack_frames(Isa isa, SteimScheme scheme, const int32_t* samples, const int32_t* diffs,
                         const uint8_t* counts, const uint8_t* pairs, std::size_t first,
                         std::size_t n, unsigned char* out, int nframes, int wordorder) {
  // Any nonzero wordorder picks column 1, so Steim2 with wordorder 1 takes pack[1][1].
  const detail::FramesPacker pack =
      build_for(isa).pack[scheme == SteimScheme::steim2 ? 1 : 0][wordorder != 0 ? 1 : 0];
  return pack(samples, diffs, counts, pairs, first, n, out, nframes);
}

// prev is the sample before samples[0]. RecordPacker passes samples[base - 1] when a window starts
// later in the data, so the differences run on across windows.
void form_differences(SteimScheme scheme, const int32_t* samples, std::size_t n, int32_t prev,
                      int32_t* diffs, uint8_t* fits, uint8_t* counts) {
  kBuilds.active().form(scheme, samples, n, prev, diffs, fits, counts);
}

// first and n both count from the start of the arrays: with 8192 differences formed and 1000
// already packed, first is 1000 and n stays 8192.
FramesResult pack_frames(SteimScheme scheme, const int32_t* samples, const int32_t* diffs,
                         const uint8_t* counts, const uint8_t* pairs, std::size_t first,
                         std::size_t n, unsigned char* out, int nframes, int wordorder) {
  const detail::FramesPacker pack =
      kBuilds.active().pack[scheme == SteimScheme::steim2 ? 1 : 0][wordorder != 0 ? 1 : 0];
  return pack(samples, diffs, counts, pairs, first, n, out, nframes);
}

}  // namespace v0seed
