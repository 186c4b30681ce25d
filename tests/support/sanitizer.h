// Whether the test program is built under a sanitizer: its own frames then
// take far longer, so rows that judge the game's pace or run it at length
// measure less. GCC says so by its macros, clang by its features.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KT_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KT_UNDER_SANITIZER 1
#endif
#endif

namespace kt {
#ifdef KT_UNDER_SANITIZER
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
}  // namespace kt
