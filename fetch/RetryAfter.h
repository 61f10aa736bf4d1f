// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <string>

// A busy service's Retry-After as the seconds to wait, in decimal digits: delay-seconds as they
// came (the main program caps them), an HTTP-date as the seconds from now until then (0 once it
// has passed); empty for anything else, which the main program treats as no Retry-After.
std::string retryAfterSeconds(const std::string& value, std::time_t now);
