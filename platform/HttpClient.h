// SPDX-License-Identifier: GPL-3.0-or-later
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

// The address family the connection to the server must use.
enum class IpFamily { Any, IPv4, IPv6 };

struct HttpRequest {
    QUrl url;
    // Any lets the resolver and the system choose, as every request did before a family could
    // be asked for. A service that echoes the caller's address answers with the family the
    // connection used, so asking for the IPv4 and the IPv6 address takes one of each.
    IpFamily family = IpFamily::Any;
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpReply& reply)>;
    using RequestId = quint64;

    virtual ~HttpClient() = default;
    // Every request ends in exactly one call of the completion, on the main thread, unless it
    // is cancelled first. Ids are never 0 and never reused.
    // A request for a family the machine cannot connect over fails like any unreachable server.
    virtual RequestId get(const HttpRequest& request, Completion completion) = 0;
    // The request's completion will not be called; its transfer stops. An id that has finished
    // or is unknown is passed over.
    virtual void cancel(RequestId id) = 0;
};
