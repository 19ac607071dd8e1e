// The one rule that picks a build of the fast loops: a set's own build, else
// the best build below it, and the active set's build chosen once.
#include <gtest/gtest.h>

#include "v0seed/isa.h"
#include "v0seed/isa_builds.h"

namespace {

using v0seed::Isa;
using v0seed::IsaBuilds;

// IsaBuilds holds pointers to these, and the name is all that tells one from another, so a lookup
// shows which build it picked through its name.
struct Build {
  const char* name;
};

const Build kPortable{"portable"};
const Build kSse2{"sse2"};
const Build kAvx2{"avx2"};

// A null pointer means the set has no build, and the lookup then moves down, never up: with
// {portable, null, avx2}, asking for sse2 gives portable although avx2 is present. Each row
// supplies portable, so the search downwards has an end.
TEST(IsaBuilds, EachSetGetsItsOwnBuildOrTheBestOneBelowIt) {
  const struct {
    const char* table;
    IsaBuilds<Build> builds;
    const char* portable;
    const char* sse2;
    const char* avx2;
  } cases[] = {
      {"every set has a build", IsaBuilds<Build>({&kPortable, &kSse2, &kAvx2}), "portable", "sse2",
       "avx2"},
      {"no sse2 build (the Steim loops)", IsaBuilds<Build>({&kPortable, nullptr, &kAvx2}),
       "portable", "portable", "avx2"},
      {"no avx2 build", IsaBuilds<Build>({&kPortable, &kSse2, nullptr}), "portable", "sse2",
       "sse2"},
      {"portable only (other processors)", IsaBuilds<Build>({&kPortable, nullptr, nullptr}),
       "portable", "portable", "portable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_STREQ(c.builds.for_isa(Isa::portable).name, c.portable);
    EXPECT_STREQ(c.builds.for_isa(Isa::sse2).name, c.sse2);
    EXPECT_STREQ(c.builds.for_isa(Isa::avx2).name, c.avx2);
  }
}

TEST(IsaBuilds, TheActiveBuildIsTheActiveSetsAndStaysTheSame) {
  const IsaBuilds<Build> builds({&kPortable, &kSse2, &kAvx2});
  const Build& first = builds.active();
  // Addresses are compared rather than names, so both calls must return the same object. The check
  // holds whichever set this processor makes active.
  EXPECT_EQ(&first, &builds.for_isa(v0seed::active_isa()));
  EXPECT_EQ(&builds.active(), &first);
}

}  // namespace
