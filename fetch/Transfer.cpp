// SPDX-License-Identifier: GPL-3.0-or-later
#include "Transfer.h"

#include "RetryAfter.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

constexpr long kMaxRedirects = 16;

struct Sink {
    std::string body;
    std::int64_t maxBodySize = 0;
    bool oversized = false;
};

size_t receive(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<Sink*>(context);
    const size_t length = size * count;
    if (static_cast<std::int64_t>(sink->body.size() + length) > sink->maxBodySize) {
        sink->oversized = true;
        return 0;  // aborts the transfer
    }
    sink->body.append(data, length);
    return length;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Answer performTransfer(const FetchRequest& request) {
    Answer answer;
    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    CURL* const easy = handle.get();
    if (!easy) {
        answer.error = "curl_easy_init failed";
        return answer;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    if (!request.acceptLanguage.empty()) {
        const std::string line = "Accept-Language: " + request.acceptLanguage;
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    // curl's own "Accept: */*" is not one of ours: it is left out.
    if (curl_slist* list = curl_slist_append(headers.get(), "Accept:")) {
        // The list now starts at `list` (the same head, or a new one): owned through it.
        static_cast<void>(headers.release());
        headers.reset(list);
    } else {
        answer.error = "curl_slist_append failed";
        return answer;
    }

    Sink sink;
    sink.maxBodySize = request.maxBodySize;
    char error[CURL_ERROR_SIZE] = {};
    const long stallSeconds = std::max<long>(1, (request.stallTimeoutMs + 999) / 1000);

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    const long resolve = request.family == FetchRequest::Family::IPv4   ? CURL_IPRESOLVE_V4
                         : request.family == FetchRequest::Family::IPv6 ? CURL_IPRESOLVE_V6
                                                                        : CURL_IPRESOLVE_WHATEVER;
    curl_easy_setopt(easy, CURLOPT_IPRESOLVE, resolve);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Sent as it stands; curl decodes the codings it names. (An empty value would make curl
    // send a list of its own.)
    if (!request.acceptEncoding.empty()) {
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, request.acceptEncoding.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    if (!request.caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
    }
    if (!request.caPath.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAPATH, request.caPath.c_str());
    }
    // The connection phase as curl counts it: name resolution, TCP and the TLS handshake. The
    // threaded resolver gives up with it; quick exit lets the handle go without waiting for
    // the resolver's thread, which would otherwise hold the answer until the system resolver
    // itself gives up (10 s with glibc's defaults).
    // No byte moves while it lasts, so the stall limit bounds it too.
    curl_easy_setopt(
        easy, CURLOPT_CONNECTTIMEOUT_MS,
        std::min({request.connectTimeoutMs, request.stallTimeoutMs, request.totalTimeoutMs}));
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    // From the start, connecting and redirects included.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);

    const CURLcode result = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    // The last response's (after redirects): a busy service says when to come back.
    curl_header* retryAfter = nullptr;
    if (curl_easy_header(easy, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK &&
        retryAfter && retryAfter->value) {
        answer.retryAfter = retryAfterSeconds(retryAfter->value, std::time(nullptr));
    }
    if (result == CURLE_OK) {
        answer.hasBody = true;
        answer.body = std::move(sink.body);
    } else if (sink.oversized) {
        answer.error = "the body is larger than " + std::to_string(request.maxBodySize) + " bytes";
    } else {
        answer.error = error[0] != '\0' ? error : curl_easy_strerror(result);
    }
    return answer;
}
