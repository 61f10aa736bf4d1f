#pragma once

#include "externaladdress/LookupService.h"
#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>

// The lookup of the external address as one pipeline: at most one request in flight, and only
// a reply to a request made since the network last changed ever counts.
class ExternalAddressLookup : public QObject {
    Q_OBJECT
public:
    // After a request was cancelled, the next one waits until this long after the cancelled
    // one began: a flood of refreshes or network changes costs a few requests a second at most.
    static constexpr std::chrono::milliseconds kRestartSpacing{250};

    // The services in the order they are tried; the first that answers over IPv4 (family any
    // or ipv4) is the one asked.
    ExternalAddressLookup(HttpClient& client, QList<LookupService> services,
                          QObject* parent = nullptr);
    ~ExternalAddressLookup() override;

    // Asks unless a request is in flight or about to start: its answer serves this one too.
    void request();
    // The network changed: a request in flight was made for the old one. It is cancelled, and
    // its reply never arrives.
    void invalidate();
    // Nothing is in flight or about to start afterwards.
    void cancel();

    bool isPending() const { return inFlight_ != 0 || deferred_.isActive(); }
    // The service asked; one without a URL when there is none.
    const LookupService& service() const { return service_; }
    const QUrl& url() const { return service_.url; }

signals:
    // The answer to the latest request, once for each request that was not cancelled.
    void finished(const HttpReply& reply);

private:
    void start();

    HttpClient& client_;
    LookupService service_;
    HttpClient::RequestId inFlight_ = 0;
    quint64 latestToken_ = 0;    // the request whose reply counts
    quint64 answeredToken_ = 0;  // the last request that was answered
    QElapsedTimer lastStart_;
    bool lastCancelled_ = false;
    QTimer deferred_;
};
