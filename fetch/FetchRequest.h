// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One request as the main program hands it over on stdin: "<key> <value>" lines, each key at
// most once, nothing else. Header values are sent as they stand; an empty Accept-Encoding or
// Accept-Language sends no such header.
struct FetchRequest {
    enum class Family { Any, IPv4, IPv6 };

    std::string url;
    // The address family to connect over ("ip-family any|ipv4|ipv6").
    Family family = Family::Any;
    std::string acceptEncoding;
    std::string acceptLanguage;
    std::string userAgent;
    // Trusted certificates instead of the system store (for tests).
    std::string caFile;
    std::string caPath;
    // Name resolution included.
    long connectTimeoutMs = 5000;
    long stallTimeoutMs = 60000;
    long totalTimeoutMs = 120000;
    std::int64_t maxBodySize = std::int64_t(1) << 20;
};

// Nothing, with *why set, for anything but a well-formed request with a URL.
std::optional<FetchRequest> parseFetchRequest(std::string_view text, std::string* why);
