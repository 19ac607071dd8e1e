// V0SEED_UNDER_ASAN is defined when the test is built with AddressSanitizer,
// which reserves terabytes of address space: a test that runs a program
// under a limit of its address space (RLIMIT_AS) skips itself there.
#ifndef V0SEED_TESTS_SUPPORT_UNDER_ASAN_H
#define V0SEED_TESTS_SUPPORT_UNDER_ASAN_H

#if defined(__SANITIZE_ADDRESS__)
#define V0SEED_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define V0SEED_UNDER_ASAN 1
#endif
#endif

#endif  // V0SEED_TESTS_SUPPORT_UNDER_ASAN_H
