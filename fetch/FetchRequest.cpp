// SPDX-License-Identifier: GPL-3.0-or-later
#include "FetchRequest.h"

#include <charconv>
#include <set>

namespace {

bool parseNumber(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t* out) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return false;
    }
    *out = value;
    return true;
}

bool parseFamily(std::string_view text, FetchRequest::Family* out) {
    if (text == "any") {
        *out = FetchRequest::Family::Any;
    } else if (text == "ipv4") {
        *out = FetchRequest::Family::IPv4;
    } else if (text == "ipv6") {
        *out = FetchRequest::Family::IPv6;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<FetchRequest> parseFetchRequest(std::string_view text, std::string* why) {
    FetchRequest request;
    std::set<std::string, std::less<>> seen;
    constexpr std::int64_t kDay = std::int64_t{24} * 3600 * 1000;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            *why = "the last line has no line break";
            return std::nullopt;
        }
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (value.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
            *why = "a value holds a carriage return or a NUL";
            return std::nullopt;
        }
        if (!seen.emplace(key).second) {
            *why = "the key \"" + std::string(key) + "\" comes twice";
            return std::nullopt;
        }
        std::int64_t number = 0;
        if (key == "url") {
            request.url = value;
        } else if (key == "ip-family" && parseFamily(value, &request.family)) {
        } else if (key == "accept-encoding") {
            request.acceptEncoding = value;
        } else if (key == "accept-language") {
            request.acceptLanguage = value;
        } else if (key == "user-agent") {
            request.userAgent = value;
        } else if (key == "ca-file") {
            request.caFile = value;
        } else if (key == "ca-path") {
            request.caPath = value;
        } else if (key == "connect-timeout-ms" && parseNumber(value, 1, kDay, &number)) {
            request.connectTimeoutMs = static_cast<long>(number);
        } else if (key == "stall-timeout-ms" && parseNumber(value, 1, kDay, &number)) {
            request.stallTimeoutMs = static_cast<long>(number);
        } else if (key == "total-timeout-ms" && parseNumber(value, 1, kDay, &number)) {
            request.totalTimeoutMs = static_cast<long>(number);
        } else if (key == "max-body-size" &&
                   parseNumber(value, 0, std::int64_t(1) << 30, &number)) {
            request.maxBodySize = number;
        } else {
            *why = "the line \"" + std::string(line) + "\" is not understood";
            return std::nullopt;
        }
    }
    if (request.url.empty()) {
        *why = "the request names no URL";
        return std::nullopt;
    }
    return request;
}
