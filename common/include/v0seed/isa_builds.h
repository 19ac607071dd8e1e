// The builds of one subsystem's fast loops, one per instruction set, and the
// one rule that picks a build: the set's own, else the best build below it.
// The field conversion of the V0 reader and the Steim loops of the encoder
// each keep one table of this kind; adding a set (say NEON) means one more
// Isa value and one more slot in each table.
#ifndef V0SEED_ISA_BUILDS_H
#define V0SEED_ISA_BUILDS_H

#include <array>
#include <atomic>
#include <cstddef>

#include "v0seed/isa.h"

namespace v0seed {

// The number of Isa values, which index the tables.
constexpr std::size_t kIsaCount = static_cast<std::size_t>(Isa::avx2) + 1;

template <typename Build>
class IsaBuilds {
 public:
  // One slot per Isa value, in their order; null where the subsystem has no
  // build of its own for that set (or this compiler none for it). The
  // portable slot is never null.
  constexpr explicit IsaBuilds(std::array<const Build*, kIsaCount> builds) : builds_(builds) {}

  // The build for isa: its own, or the best one below it.
  const Build& for_isa(Isa isa) const {
    for (std::size_t i = static_cast<std::size_t>(isa); i > 0; --i) {
      if (builds_[i] != nullptr) return *builds_[i];
    }
    return *builds_[0];
  }

  // The build for active_isa(), chosen at the first call and kept.
  const Build& active() const {
    const Build* chosen = active_.load(std::memory_order_acquire);
    if (chosen == nullptr) {
      chosen = &for_isa(active_isa());
      active_.store(chosen, std::memory_order_release);
    }
    return *chosen;
  }

 private:
  std::array<const Build*, kIsaCount> builds_;
  mutable std::atomic<const Build*> active_{nullptr};
};

}  // namespace v0seed

#endif  // V0SEED_ISA_BUILDS_H
