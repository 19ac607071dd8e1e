// Asking the processor once which instruction sets it runs.
#include "v0seed/isa.h"

#include <cstdlib>
#include <cstring>

#include "v0seed/message.h"

namespace v0seed {
namespace {

// Settles which instruction set the fast loops follow. The first active_isa() call runs choose(),
// which matches the environment value against the names from isa_name() and checks the processor,
// falling back to fastest_isa(). Function-local statics keep both answers, so later changes to the
// environment have no effect.
constexpr const char* kEnvName = "V0SEED_ISA";
constexpr const char* kMsgUnavailable =
    "Warning: %s=%s names no instruction set available here (portable, sse2, avx2); "
    "using %s\n";

constexpr Isa kAllSets[] = {Isa::portable, Isa::sse2, Isa::avx2};

Isa choose() {
  const char* forced = std::getenv(kEnvName);
  if (forced == nullptr || forced[0] == '\0') return fastest_isa();
  for (Isa isa : kAllSets) {
    // The match is exact: "AVX2" falls through to the warning, as does "avx2" on a processor
    // without it.
    if (std::strcmp(forced, isa_name(isa)) == 0 && isa_available(isa)) return isa;
  }
  const Isa fallback = fastest_isa();
  message(kMsgUnavailable, kEnvName, forced, isa_name(fallback));
  return fallback;
}

}  // namespace

bool isa_available(Isa isa) {
  switch (isa) {
    case Isa::portable:
      return true;
    case Isa::sse2:
#ifdef V0SEED_X86_64_BUILDS
      return true;  // part of the x86-64 baseline
#else
      return false;
#endif
    case Isa::avx2:
#ifdef V0SEED_X86_64_BUILDS
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return false;
}

Isa fastest_isa() {
  // Tested from the most demanding set down, so the first hit is the fastest.
  static const Isa fastest = isa_available(Isa::avx2)   ? Isa::avx2
                             : isa_available(Isa::sse2) ? Isa::sse2
                                                        : Isa::portable;
  return fastest;
}

Isa active_isa() {
  static const Isa active = choose();
  return active;
}

const char* isa_name(Isa isa) {
  switch (isa) {
    case Isa::portable:
      return "portable";
    case Isa::sse2:
      return "sse2";
    case Isa::avx2:
      return "avx2";
  }
  return "portable";
}

}  // namespace v0seed
