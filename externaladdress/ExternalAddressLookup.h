// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupService.h"
#include "externaladdress/ServiceBackoff.h"
#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <optional>

// The lookup of the external address as one pipeline: at most one request in flight, and only
// a reply to a request made since the network last changed ever counts. A lookup asks its
// services one after the other until one gives an address: for IPv4 (and for Any) the services
// of family any or ipv4, for IPv6 those of family ipv6.
class ExternalAddressLookup : public QObject {
    Q_OBJECT
public:
    // After a request was cancelled, the next one waits until this long after the cancelled
    // one began: a flood of refreshes or network changes costs a few requests a second at most.
    static constexpr std::chrono::milliseconds kRestartSpacing{250};

    // The services in the order they are tried. The clock tells the back-off the time.
    ExternalAddressLookup(HttpClient& client, const QList<LookupService>& services,
                          QObject* parent = nullptr,
                          ServiceBackoff::Clock clock = &QDateTime::currentDateTimeUtc);
    // A lookup of the address of one family: IPv4 or IPv6 connects over that family only and
    // takes only an address of it; Any lets the system choose and takes either.
    ExternalAddressLookup(HttpClient& client, const QList<LookupService>& services, IpFamily family,
                          QObject* parent = nullptr,
                          ServiceBackoff::Clock clock = &QDateTime::currentDateTimeUtc);
    ~ExternalAddressLookup() override;

    // Asks unless a request is in flight or about to start: its answer serves this one too.
    void request();
    // The network changed: a request in flight was made for the old one. It is cancelled, and
    // its reply never arrives.
    void invalidate();
    // Nothing is in flight or about to start afterwards.
    void cancel();

    // The one service to ask, without falling back; empty, or a name that is not among the
    // services, for all of them in order. Counts from the next lookup on.
    void setChosenService(const QString& name) { chosen_ = name; }
    const QString& chosenService() const { return chosen_; }
    // Between Any and IPv4 (the services stay those given at construction); counts from the
    // next lookup on.
    void setFamily(IpFamily family) { family_ = family; }
    IpFamily family() const { return family_; }
    // With a local database in use only the echo-only services are asked, and the chosen
    // service counts for nothing; otherwise only the others. Counts from the next lookup on.
    void setEchoOnly(bool echoOnly) { echoOnly_ = echoOnly; }
    bool echoOnly() const { return echoOnly_; }
    // The names of the services a lookup may ask without a database, in order.
    QStringList serviceNames() const;

    bool isPending() const { return inFlight_ != 0 || deferred_.isActive(); }
    // The service asked first without a database; one without a URL when there is none.
    const LookupService& service() const { return first_; }
    const QUrl& url() const { return first_.url; }
    const ServiceBackoff& backoff() const { return backoff_; }

signals:
    // The answer to the latest lookup, once for each lookup that was not cancelled: the first
    // good reply, or nothing when every service failed or was backing off.
    void finished(const std::optional<LookupAnswer>& answer);

private:
    void start();
    void askNext(quint64 token);
    void handleReply(quint64 token, const LookupService& service, const HttpReply& reply);
    QList<LookupService> candidates() const;

    HttpClient& client_;
    IpFamily family_;
    QList<LookupService> services_;  // those that answer over the lookup's family
    LookupService first_;
    QString chosen_;
    bool echoOnly_ = false;
    ServiceBackoff backoff_;
    QList<LookupService> tries_;  // the services this lookup asks, in order
    qsizetype next_ = 0;
    HttpClient::RequestId inFlight_ = 0;
    quint64 latestToken_ = 0;  // the lookup whose replies count
    quint64 attempts_ = 0;     // requests made so far; the latest is the one in flight
    quint64 answeredAttempt_ = 0;
    QElapsedTimer lastStart_;
    bool lastCancelled_ = false;
    QTimer deferred_;
};
