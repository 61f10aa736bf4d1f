// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace testsupport {

// Under a sanitizer resident memory says nothing about the program: ThreadSanitizer keeps a
// shadow of every byte touched and an allocator that never hands memory back, and
// AddressSanitizer holds up to 256 MiB of freed memory in quarantine. Memory bounds are checked
// in the plain build only; the figures are still printed.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif

}  // namespace testsupport
