// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ExternalAddressLookup.h"

#include "externaladdress/LookupLog.h"
#include "platform/NumericAddress.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

QList<LookupService> answeringOver(IpFamily family, const QList<LookupService>& services) {
    QList<LookupService> result;
    std::copy_if(services.begin(), services.end(), std::back_inserter(result),
                 [family](const LookupService& s) {
                     return family == IpFamily::IPv6 ? s.family == ServiceFamily::ipv6
                                                     : s.family != ServiceFamily::ipv6;
                 });
    return result;
}

// An endpoint that answers over both families, or a proxy in the way, can give the other
// family's address; it is no answer to this lookup. (The address is a valid one by now.)
bool isOfFamily(const QString& address, IpFamily family) {
    const bool ipv6 = isNumericIPv6Address(address);
    switch (family) {
        case IpFamily::Any:
            return true;
        case IpFamily::IPv4:
            return !ipv6;
        case IpFamily::IPv6:
            return ipv6;
    }
    return false;
}

QList<LookupService> withEchoOnly(bool echoOnly, const QList<LookupService>& services) {
    QList<LookupService> result;
    std::copy_if(services.begin(), services.end(), std::back_inserter(result),
                 [echoOnly](const LookupService& s) { return s.echoOnly == echoOnly; });
    return result;
}

bool isRefusal(int statusCode) {
    return statusCode == 429 || statusCode == 503;
}

// Why a reply gave no address, for the log: never the body, never an address from it.
QString failureReason(const HttpReply& reply, const std::optional<LookupAnswer>& answer) {
    if (reply.statusCode != 0 && reply.statusCode / 100 != 2) {
        return QStringLiteral("HTTP status %1").arg(reply.statusCode);
    }
    if (!reply.body) {
        return reply.error.isEmpty() ? QStringLiteral("no reply") : reply.error;
    }
    if (!answer) {
        return QStringLiteral("undecodable reply");
    }
    if (!answer->address.ip) {
        return QStringLiteral("no address in the reply");
    }
    return QStringLiteral("an address of the other family");
}

}  // namespace

ExternalAddressLookup::ExternalAddressLookup(HttpClient& client,
                                             const QList<LookupService>& services, QObject* parent,
                                             ServiceBackoff::Clock clock)
    : ExternalAddressLookup(client, services, IpFamily::Any, parent, std::move(clock)) {}

ExternalAddressLookup::ExternalAddressLookup(HttpClient& client,
                                             const QList<LookupService>& services, IpFamily family,
                                             QObject* parent, ServiceBackoff::Clock clock)
    : QObject(parent),
      client_(client),
      family_(family),
      services_(answeringOver(family, services)),
      first_(withEchoOnly(false, services_).value(0)),
      backoff_(std::move(clock)) {
    connect(&ownTimer_, &LookupTimer::timeout, this, &ExternalAddressLookup::onTimer);
}

ExternalAddressLookup::~ExternalAddressLookup() {
    // The client outlives this object: its completion must not call into it.
    cancel();
}

void ExternalAddressLookup::setTimer(LookupTimer* timer) {
    this->timer().stop();
    disconnect(&this->timer(), nullptr, this, nullptr);
    setTimer_ = timer;
    connect(&this->timer(), &LookupTimer::timeout, this, &ExternalAddressLookup::onTimer);
}

QStringList ExternalAddressLookup::serviceNames() const {
    QStringList names;
    for (const LookupService& service : withEchoOnly(false, services_)) {
        names.append(service.name);
    }
    return names;
}

void ExternalAddressLookup::request() {
    if (isPending()) {
        return;
    }
    if (lastCancelled_ && lastStart_) {
        const Time at = *lastStart_ + kRestartSpacing;
        if (timer().now() < at) {
            deferredStart_ = at;
            schedule();
            return;
        }
    }
    start();
}

void ExternalAddressLookup::refresh() {
    const bool young = lastStart_ && timer().now() - *lastStart_ < kRefreshJoinAge;
    if (isPending() && !young && !lastServesRefresh_) {
        invalidate();
    }
    if (!isPending()) {
        request();
    }
    if (underWay_) {
        lastServesRefresh_ = true;
    } else if (deferredStart_) {
        deferredForRefresh_ = true;
    }
}

void ExternalAddressLookup::invalidate() {
    // Whatever answers from now on answers an older request.
    ++latestToken_;
    if (!inFlight_.isEmpty()) {
        cancelInFlight();
        lastCancelled_ = true;
    }
    underWay_ = false;
    schedule();
}

void ExternalAddressLookup::cancel() {
    deferredStart_.reset();
    deferredForRefresh_ = false;
    invalidate();
}

void ExternalAddressLookup::cancelInFlight() {
    const QList<Attempt> attempts = std::exchange(inFlight_, {});
    for (const Attempt& attempt : attempts) {
        if (attempt.id != 0) {
            client_.cancel(attempt.id);
        }
    }
}

QList<LookupService> ExternalAddressLookup::candidates() const {
    QList<LookupService> services = withEchoOnly(echoOnly_, services_);
    if (!chosen_.isEmpty() && !echoOnly_) {
        const auto found =
            std::find_if(services.begin(), services.end(),
                         [this](const LookupService& s) { return s.name == chosen_; });
        if (found != services.end()) {
            return {*found};
        }
    }
    return services;
}

void ExternalAddressLookup::start() {
    const bool forRefresh = std::exchange(deferredForRefresh_, false) && deferredStart_;
    deferredStart_.reset();
    lastStart_ = timer().now();
    lastCancelled_ = false;
    lastServesRefresh_ = forRefresh;
    tries_ = candidates();
    next_ = 0;
    ++latestToken_;
    underWay_ = true;
    if (askNext()) {
        schedule();
    }
}

bool ExternalAddressLookup::hasNextCandidate() const {
    for (qsizetype i = next_; i < tries_.size(); ++i) {
        if (!backoff_.isBackingOff(tries_[i].name)) {
            return true;
        }
    }
    return false;
}

bool ExternalAddressLookup::askNext() {
    // A service in back-off is not asked at all.
    while (next_ < tries_.size() && backoff_.isBackingOff(tries_[next_].name)) {
        ++next_;
    }
    if (next_ >= tries_.size()) {
        if (inFlight_.isEmpty()) {
            conclude(std::nullopt);
            return false;
        }
        return true;  // the one in flight may still answer
    }
    Attempt attempt{++serials_, 0, tries_[next_++], timer().now()};
    const quint64 token = latestToken_;
    const quint64 serial = attempt.serial;
    inFlight_.append(attempt);
    QPointer<ExternalAddressLookup> self(this);
    const HttpClient::RequestId id =
        client_.get({attempt.service.url, family_}, [self, token, serial](const HttpReply& reply) {
            // Only a reply to a request of the latest lookup still in flight counts, even
            // from a client that answers a request after it was cancelled.
            // Read once: the compiler cannot tell that a second read gives the same pointer.
            ExternalAddressLookup* lookup = self.data();
            if (!lookup || token != lookup->latestToken_) {
                return;
            }
            const auto found =
                std::find_if(lookup->inFlight_.begin(), lookup->inFlight_.end(),
                             [serial](const Attempt& a) { return a.serial == serial; });
            if (found == lookup->inFlight_.end()) {
                return;
            }
            const Attempt answered = *found;
            lookup->inFlight_.erase(found);
            lookup->handleReply(answered, reply);
        });
    // A client may answer before get() returns (one that cannot start at all), and the lookup
    // may have gone on or ended by then.
    if (!self) {
        return false;
    }
    for (Attempt& a : inFlight_) {
        if (a.serial == serial) {
            a.id = id;
        }
    }
    return underWay_ && latestToken_ == token;
}

void ExternalAddressLookup::handleReply(const Attempt& attempt, const HttpReply& reply) {
    const LookupService& service = attempt.service;
    if (isRefusal(reply.statusCode)) {
        backoff_.refused(service.name, reply.retryAfter);
    }
    std::optional<LookupAnswer> answer;
    if (reply.body && reply.statusCode / 100 == 2) {
        answer = decodeServiceReply(service, *reply.body);
    }
    if (answer && answer->address.ip && isOfFamily(*answer->address.ip, family_)) {
        backoff_.succeeded(service.name);
        conclude(answer);
        return;
    }
    qCInfo(lcLookup, "%s: no address: %s", qUtf8Printable(service.name),
           qUtf8Printable(failureReason(reply, answer)));
    if (askNext()) {
        schedule();
    }
}

void ExternalAddressLookup::conclude(const std::optional<LookupAnswer>& answer) {
    // The other request's reply would come too late to count.
    cancelInFlight();
    ++latestToken_;
    underWay_ = false;
    schedule();
    emit finished(answer);
}

void ExternalAddressLookup::onTimer() {
    const Time now = timer().now();
    if (deferredStart_ && now >= *deferredStart_) {
        start();
        return;
    }
    if (!underWay_) {
        schedule();
        return;
    }
    if (now >= *lastStart_ + kLookupDeadline) {
        qCInfo(lcLookup, "no service answered within %lld ms",
               static_cast<long long>(kLookupDeadline.count()));
        conclude(std::nullopt);
        return;
    }
    // Those past their limit fail, each leaving its place to the next service.
    const QList<Attempt> attempts = inFlight_;
    for (const Attempt& attempt : attempts) {
        if (now < attempt.started + kServiceLimit) {
            continue;
        }
        inFlight_.removeIf([&attempt](const Attempt& a) { return a.serial == attempt.serial; });
        if (attempt.id != 0) {
            client_.cancel(attempt.id);
        }
        qCInfo(lcLookup, "%s: no address: no answer within %lld ms",
               qUtf8Printable(attempt.service.name), static_cast<long long>(kServiceLimit.count()));
        if (!askNext()) {
            return;
        }
    }
    // A slow request gets the next service asked beside it, while there is room.
    if (!inFlight_.isEmpty() && inFlight_.size() < kMaxInFlight &&
        now >= inFlight_.last().started + kHedgeDelay && hasNextCandidate()) {
        if (!askNext()) {
            return;
        }
    }
    schedule();
}

void ExternalAddressLookup::schedule() {
    std::optional<Time> at = deferredStart_;
    const auto earliest = [&at](Time t) { at = at ? std::min(*at, t) : t; };
    if (underWay_) {
        earliest(*lastStart_ + kLookupDeadline);
        for (const Attempt& attempt : inFlight_) {
            earliest(attempt.started + kServiceLimit);
        }
        if (!inFlight_.isEmpty() && inFlight_.size() < kMaxInFlight && hasNextCandidate()) {
            earliest(inFlight_.last().started + kHedgeDelay);
        }
    }
    if (at) {
        timer().wakeAt(*at);
    } else {
        timer().stop();
    }
}
