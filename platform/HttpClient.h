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
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpReply& reply)>;
    virtual ~HttpClient() = default;
    // Every request ends in exactly one call of the completion, on the main thread.
    virtual void get(const QUrl& url, Completion completion) = 0;
};
