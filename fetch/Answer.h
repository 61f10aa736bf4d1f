// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The one answer on stdout, which the main program reads strictly:
//   tarnwick-fetch 1\n
//   status <HTTP status, 0 when none arrived>\n
//   retry-after <seconds>\n        (only when the last response had a usable Retry-After)
// then either
//   body <length>\n<length bytes>
// or
//   error <text on one line>\n
struct Answer {
    long status = 0;
    bool hasBody = false;
    std::string body;
    std::string error;
    std::string retryAfter;  // seconds to wait, in digits; empty: none
};

// The most a Retry-After value may take; a longer one (or one with bytes outside printable
// ASCII) is not passed on. The main program reads the line by the same rule.
constexpr std::size_t kMaxRetryAfterLength = 128;
bool isRelayableRetryAfter(const std::string& value);

// False when the answer could not be written whole.
bool writeAnswer(std::FILE* out, const Answer& answer);
