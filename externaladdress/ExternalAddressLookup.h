// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupService.h"
#include "externaladdress/LookupTimer.h"
#include "externaladdress/ServiceBackoff.h"
#include "platform/HttpClient.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

// The lookup of the external address as one pipeline, and only a reply to a request made since
// the network last changed ever counts. A lookup asks its services in order until one gives an
// address: for IPv4 (and for Any) the services of family any or ipv4, for IPv6 those of family
// ipv6. A service that is slow to answer gets the next one asked beside it, so that at most two
// requests are in flight; the first good reply wins and the other is cancelled. Every lookup
// ends within kLookupDeadline, however many services there are and whatever the network does.
class ExternalAddressLookup : public QObject {
    Q_OBJECT
public:
    // After a request was cancelled, the next one waits until this long after the cancelled
    // one began: a flood of refreshes or network changes costs a few requests a second at most.
    static constexpr std::chrono::milliseconds kRestartSpacing{250};
    // A request without an answer after this long gets the next service asked beside it. A
    // service on a working network answers in well under a second (a TLS handshake and one
    // GET); a network that drops packets has been waited for long enough by then, while a
    // slow but working answer seldom costs the second request.
    static constexpr std::chrono::milliseconds kHedgeDelay{1500};
    // A request still without an answer after this long failed: its service is left for the
    // next. Above the fetch program's connect limit, so that a connection made at the last
    // moment still gets its reply.
    static constexpr std::chrono::milliseconds kServiceLimit{8000};
    // The verdict of a lookup comes at the latest this long after it began: what is in flight
    // then is cancelled and the lookup failed. Under the 15 s a user waits for a menu line.
    static constexpr std::chrono::milliseconds kLookupDeadline{12000};
    // At most this many requests of one lookup are in flight.
    static constexpr int kMaxInFlight = 2;
    // A Refresh within this long of the start of the lookup under way is answered by it; a
    // later one asks again (see refresh()). A lookup that has hedged by then is on a network
    // that drops packets, or one that has changed, which is what a user's Refresh is about.
    static constexpr std::chrono::milliseconds kRefreshJoinAge{3000};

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

    // The timer the hedge and the limits go by, in place of the lookup's own (tests move its
    // time). Not owned; set before the first request.
    void setTimer(LookupTimer* timer);

    // Asks unless a lookup is under way or about to start: its answer serves this one too.
    void request();
    // A Refresh: a lookup under way that began less than kRefreshJoinAge ago answers it, and so
    // does one that answers a Refresh already; any other lookup under way is cancelled and
    // asked again, and without one a lookup starts. So Refreshes never starve a lookup: a flood
    // of them costs a lookup at a time, and each one ends.
    void refresh();
    // The network changed: what is in flight was asked over the old one. It is cancelled, and
    // its replies never arrive.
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

    bool isPending() const { return underWay_ || deferredStart_.has_value(); }
    // The service asked first without a database; one without a URL when there is none.
    const LookupService& service() const { return first_; }
    const QUrl& url() const { return first_.url; }
    const ServiceBackoff& backoff() const { return backoff_; }

signals:
    // The answer to the latest lookup, once for each lookup that was not cancelled: the first
    // good reply, or nothing when every service failed or was backing off.
    void finished(const std::optional<LookupAnswer>& answer);

private:
    using Time = LookupTimer::Time;
    // One request of the lookup under way.
    struct Attempt {
        quint64 serial = 0;
        HttpClient::RequestId id = 0;  // 0 until get() returned
        LookupService service;
        Time started{};
    };

    void start();
    // Asks the next service not backing off, if any; the verdict when none is left and nothing
    // is in flight. Returns false when the lookup ended.
    bool askNext();
    void handleReply(const Attempt& attempt, const HttpReply& reply);
    // Ends the lookup under way: what is still in flight is cancelled.
    void conclude(const std::optional<LookupAnswer>& answer);
    void cancelInFlight();
    void onTimer();
    void schedule();
    bool hasNextCandidate() const;
    QList<LookupService> candidates() const;

    HttpClient& client_;
    IpFamily family_;
    QList<LookupService> services_;  // those that answer over the lookup's family
    LookupService first_;
    QString chosen_;
    bool echoOnly_ = false;
    ServiceBackoff backoff_;
    LookupTimer ownTimer_;
    // The one set in place of ownTimer_, while it lives.
    QPointer<LookupTimer> setTimer_;
    LookupTimer& timer() {
        LookupTimer* set = setTimer_.data();
        return set ? *set : ownTimer_;
    }
    QList<LookupService> tries_;  // the services this lookup asks, in order
    qsizetype next_ = 0;
    QList<Attempt> inFlight_;  // oldest first, at most kMaxInFlight
    quint64 latestToken_ = 0;  // the lookup whose replies count
    quint64 serials_ = 0;      // requests made so far
    bool underWay_ = false;    // started, and neither ended nor cancelled
    std::optional<Time> lastStart_;
    bool lastCancelled_ = false;
    bool lastServesRefresh_ = false;  // the latest lookup answers a Refresh
    std::optional<Time> deferredStart_;
    bool deferredForRefresh_ = false;
};
