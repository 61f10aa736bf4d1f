#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// HTTPS GET over libcurl. One multi handle, driven on one worker thread that the first request
// starts, keeps connections alive between requests. Every request ends in exactly one call of its
// completion, queued to the thread this object lives in (the main thread), whatever becomes of
// it, unless it is cancelled. Requests still running when the client is destroyed are dropped
// without a call.
class CurlHttpClient final : public QObject, public HttpClient {
    Q_OBJECT
public:
    struct Options {
        // Header values sent with every request. Bodies in the codings that acceptEncoding names
        // are decoded.
        QByteArray acceptEncoding;
        QByteArray acceptLanguage;
        QByteArray userAgent;
        // Certificates are checked against the system store unless a file or a directory of
        // trusted certificates is given here.
        QString caFile;
        QString caPath;
        // A request that moves no byte for this long fails.
        std::chrono::milliseconds stallTimeout = std::chrono::seconds(60);
        // A request that has not ended after this long fails, however its bytes trickle in: a
        // server that drips a byte now and then never trips the stall timeout. A lookup
        // normally takes well under a second.
        std::chrono::milliseconds totalTimeout = std::chrono::minutes(2);
        // A longer (decoded) body counts as no body.
        qint64 maxBodySize = qint64(1) << 20;
    };

    explicit CurlHttpClient(Options options, QObject* parent = nullptr);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    RequestId get(const QUrl& url, Completion completion) override;
    void cancel(RequestId id) override;

private:
    class Worker;

    // Runs on the main thread: hands every finished reply to its completion.
    Q_INVOKABLE void deliverFinished();

    Options options_;
    quint64 nextId_ = 1;
    std::unordered_map<quint64, Completion> completions_;  // main thread only
    // Replies cross from the worker through this queue, under a lock of the standard library
    // (the event that announces them carries no data).
    std::mutex finishedMutex_;
    std::vector<std::pair<quint64, HttpReply>> finished_;  // guarded by finishedMutex_
    std::unique_ptr<Worker> worker_;
};
