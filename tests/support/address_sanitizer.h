// address_sanitizer.h: ZAR_ASAN is defined when the code is compiled with
// AddressSanitizer, whichever compiler says so in its own way (gcc with
// __SANITIZE_ADDRESS__, clang through __has_feature), so that tests can
// give the slower sanitized programs less work.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZAR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAR_ASAN 1
#endif
#endif
