#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

struct HttpReply {
    std::optional<QByteArray> body;  // absent when no (acceptable) body arrived
    int statusCode = 0;              // 0 when no response arrived
    QString error;                   // why there is no body, for diagnostics only
    // The Retry-After header's value, when there was one. (Initialised here so that replies
    // written as {body, status, error} stay complete.)
    std::optional<QString> retryAfter = std::nullopt;
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpReply& reply)>;
    using RequestId = quint64;

    virtual ~HttpClient() = default;
    // Every request ends in exactly one call of the completion, on the main thread, unless it
    // is cancelled first. Ids are never 0 and never reused.
    virtual RequestId get(const QUrl& url, Completion completion) = 0;
    // The request's completion will not be called; its transfer stops. An id that has finished
    // or is unknown is passed over.
    virtual void cancel(RequestId id) = 0;
};
