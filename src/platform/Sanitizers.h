#pragma once
// KORVA_ASAN is defined when the code is built with AddressSanitizer, KORVA_TSAN when it is built
// with ThreadSanitizer (GCC says so with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang with
// __has_feature). Code that keeps blocks of its own, or needs address space the sanitizer's
// shadow takes, takes its plain path or tells the sanitizer then.
//
// KORVA_CHECKED_READS is defined under either: both check every read against the bytes of its
// block, so code that reads past a block's end where the memory page allows it (a vector read
// of a text's last bytes) takes its copying path instead. Each such read would be a report, and
// under ThreadSanitizer a report of a race with whoever writes the next block, which would hide
// a real one.
#if defined(__SANITIZE_ADDRESS__)
#define KORVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define KORVA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVA_TSAN 1
#endif
#endif

#if defined(KORVA_ASAN) || defined(KORVA_TSAN)
#define KORVA_CHECKED_READS 1
#endif
