#pragma once

namespace testsupport {

// Under ThreadSanitizer resident memory holds the runtime's shadow of every byte touched and an
// allocator that never hands memory back, so memory bounds say nothing about the program there.
// (AddressSanitizer's quarantine stays within the bounds the tests use.)
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif

}  // namespace testsupport
