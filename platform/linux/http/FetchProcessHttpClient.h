// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>

class QProcess;
class QTimer;

// HTTPS GET through tarnwick-fetch, one process per request, so that no network or TLS stack
// lives in this program. Every request ends in exactly one call of its completion, on the
// thread this object lives in (the main thread), whatever becomes of the fetch program, unless
// it is cancelled. Requests still running when the client is destroyed are dropped without a
// call; their processes are killed and reaped first.
class FetchProcessHttpClient final : public QObject, public HttpClient {
    Q_OBJECT
public:
    struct Options {
        // The fetch program; bundledFetchProgram() in the program itself.
        QString fetchProgram;
        // Header values sent with every request. Bodies in the codings that acceptEncoding names
        // are decoded.
        QByteArray acceptEncoding;
        QByteArray acceptLanguage;
        QByteArray userAgent;
        // Certificates are checked against the system store unless a file or a directory of
        // trusted certificates is given here.
        QString caFile;
        QString caPath;
        // Name resolution, the TCP connection and the TLS handshake together: on a network that
        // drops packets a connection never comes, and a service that answers at all connects
        // in well under a second.
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(5);
        // A request that moves no byte for this long once connected fails.
        std::chrono::milliseconds stallTimeout = std::chrono::seconds(60);
        // A request that has not ended after this long fails, however its bytes trickle in: a
        // server that drips a byte now and then never trips the stall timeout. A lookup
        // normally takes well under a second.
        std::chrono::milliseconds totalTimeout = std::chrono::minutes(2);
        // A fetch program still running this long after its own total limit is killed.
        std::chrono::milliseconds processGrace = std::chrono::seconds(5);
        // A longer (decoded) body counts as no body.
        qint64 maxBodySize = qint64(1) << 20;
        // More requests than this at once wait for a running one to end: a burst must not
        // start hundreds of TLS clients side by side.
        int maxProcesses = 8;
    };

    // <bundle>/Contents/libexec/tarnwick-fetch
    static QString bundledFetchProgram(const QString& bundlePath);

    explicit FetchProcessHttpClient(Options options, QObject* parent = nullptr);
    ~FetchProcessHttpClient() override;
    FetchProcessHttpClient(const FetchProcessHttpClient&) = delete;
    FetchProcessHttpClient& operator=(const FetchProcessHttpClient&) = delete;

    RequestId get(const HttpRequest& request, Completion completion) override;
    void cancel(RequestId id) override;

private:
    struct Fetch;

    void startWaiting();
    void start(RequestId id, const QByteArray& url, IpFamily family);
    void onOutput(RequestId id);
    void onFinished(RequestId id);
    void onStartFailed(RequestId id);
    void onDeadline(RequestId id);
    // Ends the request: its process is killed if it still runs, and the reply queued for its
    // completion.
    void finish(RequestId id, HttpReply reply);
    // The fetch program misbehaved: the request fails, and the log says why.
    void fail(RequestId id, const QString& why);
    void deliver(RequestId id, const HttpReply& reply);

    Options options_;
    quint64 nextId_ = 1;
    std::unordered_map<quint64, Completion> completions_;
    std::unordered_map<quint64, std::unique_ptr<Fetch>> running_;
    struct Waiting {
        quint64 id;
        QByteArray url;
        IpFamily family;
    };
    std::deque<Waiting> waiting_;  // in order
    bool startingWaiting_ = false;
};
