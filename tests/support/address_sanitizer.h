// Whether this program is built with AddressSanitizer, whose runtime
// reserves terabytes of address space: a run of such a program cannot be
// held to a small address-space limit (RLIMIT_AS).
#ifndef V0SEED_TESTS_SUPPORT_ADDRESS_SANITIZER_H
#define V0SEED_TESTS_SUPPORT_ADDRESS_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
#define V0SEED_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define V0SEED_UNDER_ASAN 1
#endif
#endif

namespace v0seed_test {

#ifdef V0SEED_UNDER_ASAN
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_ADDRESS_SANITIZER_H
