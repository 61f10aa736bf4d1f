// SPDX-License-Identifier: GPL-3.0-or-later
#include "Answer.h"

#include <algorithm>

bool isRelayableRetryAfter(const std::string& value) {
    return !value.empty() && value.size() <= kMaxRetryAfterLength && value.front() != ' ' &&
           value.back() != ' ' &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool writeAnswer(std::FILE* out, const Answer& answer) {
    std::string head = "tarnwick-fetch 1\nstatus " + std::to_string(answer.status) + '\n';
    if (isRelayableRetryAfter(answer.retryAfter)) {
        head += "retry-after " + answer.retryAfter + '\n';
    }
    if (answer.hasBody) {
        head += "body " + std::to_string(answer.body.size()) + '\n';
    } else {
        std::string error = answer.error.empty() ? std::string("no body") : answer.error;
        for (char& c : error) {
            if (c == '\n' || c == '\r' || c == '\0') {
                c = ' ';
            }
        }
        head += "error " + error + '\n';
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size();
    if (ok && answer.hasBody && !answer.body.empty()) {
        ok = std::fwrite(answer.body.data(), 1, answer.body.size(), out) == answer.body.size();
    }
    return std::fflush(out) == 0 && ok;
}
