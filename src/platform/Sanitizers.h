#pragma once
// KORVA_ASAN is defined when the code is built with AddressSanitizer (GCC says so with
// __SANITIZE_ADDRESS__, clang with __has_feature): code that reads memory in ways the sanitizer
// would report, or keeps blocks of its own, takes its plain path or tells the sanitizer then.
#if defined(__SANITIZE_ADDRESS__)
#define KORVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_ASAN 1
#endif
#endif
