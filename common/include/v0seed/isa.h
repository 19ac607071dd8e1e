// The instruction-set layer: which build of the fast loops runs.
//
// The field conversion and line scan of the V0 reader and the Steim
// differencing and packing of the encoder each exist in a portable build (plain C++, which the
// compiler vectorises for the target's baseline) and in builds written for
// x86-64 instruction sets. The processor is asked once, here, and every fast
// loop follows that one answer. The environment variable V0SEED_ISA forces a
// set (portable, sse2 or avx2), for tests, comparisons and a processor
// misreported by a virtual machine. Every build gives the same bytes.
#ifndef V0SEED_ISA_H
#define V0SEED_ISA_H

// Builds for the x86-64 instruction sets exist only where the compiler can
// target them from ordinary files (function target attributes).
#if defined(__x86_64__) && defined(__GNUC__)
#define V0SEED_X86_64_BUILDS 1
#endif

namespace v0seed {

// Ordered from the least to the most demanding. A loop that has no build of
// its own for a set runs the best build it has below it: the Steim loops
// have none for sse2, so sse2 runs their portable build (which on x86-64 is
// SSE2 code from the compiler).
enum class Isa { portable, sse2, avx2 };

// True when this build of v0seed has code for isa (x86-64 for sse2 and avx2)
// and this processor runs it.
bool isa_available(Isa isa);

// The most demanding available set.
Isa fastest_isa();

// The set the fast loops use for the whole run, decided at the first call:
// V0SEED_ISA when it names an available set, else fastest_isa(). A value that
// names no set, or one this processor or build lacks, is reported once
// ("Warning: V0SEED_ISA=%s names no instruction set available here (portable, sse2, avx2); using
// %s\n") and the fastest set is used.
Isa active_isa();

// "portable", "sse2" or "avx2".
const char* isa_name(Isa isa);

}  // namespace v0seed

#endif  // V0SEED_ISA_H
