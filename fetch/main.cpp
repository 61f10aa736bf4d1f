// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-fetch --parent <pid>: reads one request on stdin (FetchRequest.h), makes it, and
// writes one answer on stdout (Answer.h). Exit status 0 whenever an answer was written, the
// request's failure included; 2 for a request it cannot read; 3 when its parent is gone.
#include "Answer.h"
#include "FetchRequest.h"
#include "ParentWatch.h"
#include "Transfer.h"

#include <curl/curl.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A request is a few hundred bytes; anything near this is not one.
constexpr std::size_t kMaxRequestSize = std::size_t{64} * 1024;

bool readRequest(std::string* text) {
    char buffer[4096];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        text->append(buffer, n);
        if (text->size() > kMaxRequestSize) {
            return false;
        }
        if (n < sizeof buffer) {
            return std::ferror(stdin) == 0;
        }
    }
}

pid_t parentArgument(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--parent") != 0) {
        return 0;
    }
    const std::string_view text(argv[2]);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    return error == std::errc() && end == text.data() + text.size() ? pid : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const pid_t parent = parentArgument(argc, argv);
    if (parent <= 0) {
        std::fprintf(stderr, "usage: tarnwick-fetch --parent <pid>, with the request on stdin\n");
        return 2;
    }
    if (!tieLifetimeToParent(parent)) {
        return 3;
    }
    // A parent that stops reading ends this program through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    std::string text;
    std::string why;
    if (!readRequest(&text)) {
        std::fprintf(stderr, "tarnwick-fetch: the request could not be read whole\n");
        return 2;
    }
    const std::optional<FetchRequest> request = parseFetchRequest(text, &why);
    if (!request) {
        std::fprintf(stderr, "tarnwick-fetch: bad request: %s\n", why.c_str());
        return 2;
    }

    Answer answer;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
        answer = performTransfer(*request);
        curl_global_cleanup();
    } else {
        answer.error = "curl_global_init failed";
    }
    return writeAnswer(stdout, answer) ? 0 : 1;
}
