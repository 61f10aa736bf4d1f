// SPDX-License-Identifier: GPL-3.0-or-later
#include "RetryAfter.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

std::string retryAfterSeconds(const std::string& value, std::time_t now) {
    const auto notBlank = [](unsigned char c) { return c != ' ' && c != '\t'; };
    const auto first = std::find_if(value.begin(), value.end(), notBlank);
    const auto last = std::find_if(value.rbegin(), value.rend(), notBlank).base();
    if (first >= last) {
        return {};
    }
    std::string trimmed(first, last);
    if (std::all_of(trimmed.begin(), trimmed.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return trimmed;
    }
    // libcurl reads the three date forms HTTP allows (and the zones older servers name).
    const std::time_t date = curl_getdate(trimmed.c_str(), nullptr);
    if (date == -1) {
        return {};
    }
    return std::to_string(date > now ? date - now : 0);
}
