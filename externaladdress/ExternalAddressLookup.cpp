// SPDX-License-Identifier: GPL-3.0-or-later
#include "externaladdress/ExternalAddressLookup.h"

#include "externaladdress/LookupLog.h"

#include <QPointer>

#include <algorithm>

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
    const bool ipv6 = address.contains(QLatin1Char(':'));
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
    deferred_.setSingleShot(true);
    connect(&deferred_, &QTimer::timeout, this, &ExternalAddressLookup::start);
}

ExternalAddressLookup::~ExternalAddressLookup() {
    // The client outlives this object: its completion must not call into it.
    cancel();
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
    if (lastCancelled_ && lastStart_.isValid()) {
        const auto since = std::chrono::milliseconds(lastStart_.elapsed());
        if (since < kRestartSpacing) {
            deferred_.start(kRestartSpacing - since);
            return;
        }
    }
    start();
}

void ExternalAddressLookup::invalidate() {
    // Whatever answers from now on answers an older request.
    ++latestToken_;
    if (inFlight_ != 0) {
        client_.cancel(inFlight_);
        inFlight_ = 0;
        lastCancelled_ = true;
    }
}

void ExternalAddressLookup::cancel() {
    invalidate();
    deferred_.stop();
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
    lastStart_.start();
    lastCancelled_ = false;
    tries_ = candidates();
    next_ = 0;
    askNext(++latestToken_);
}

void ExternalAddressLookup::askNext(quint64 token) {
    // A service in back-off is not asked at all.
    while (next_ < tries_.size() && backoff_.isBackingOff(tries_[next_].name)) {
        ++next_;
    }
    if (next_ >= tries_.size()) {
        emit finished(std::nullopt);
        return;
    }
    const LookupService service = tries_[next_++];
    const quint64 attempt = ++attempts_;
    QPointer<ExternalAddressLookup> self(this);
    const HttpClient::RequestId id = client_.get(
        {service.url, family_}, [self, token, attempt, service](const HttpReply& reply) {
            // Only the latest request's reply counts, even from a client that answers a request
            // after it was cancelled.
            if (!self || token != self->latestToken_ || attempt != self->attempts_) {
                return;
            }
            self->inFlight_ = 0;
            self->answeredAttempt_ = attempt;
            self->handleReply(token, service, reply);
        });
    // A client may answer before get() returns (one that cannot start at all), and the next
    // service may be in flight by then.
    if (self && answeredAttempt_ != attempt && attempts_ == attempt && latestToken_ == token) {
        inFlight_ = id;
    }
}

void ExternalAddressLookup::handleReply(quint64 token, const LookupService& service,
                                        const HttpReply& reply) {
    if (isRefusal(reply.statusCode)) {
        backoff_.refused(service.name, reply.retryAfter);
    }
    std::optional<LookupAnswer> answer;
    if (reply.body && reply.statusCode / 100 == 2) {
        answer = decodeServiceReply(service, *reply.body);
    }
    if (answer && answer->address.ip && isOfFamily(*answer->address.ip, family_)) {
        backoff_.succeeded(service.name);
        emit finished(answer);
        return;
    }
    qCInfo(lcLookup, "%s: no address: %s", qUtf8Printable(service.name),
           qUtf8Printable(failureReason(reply, answer)));
    askNext(token);
}
