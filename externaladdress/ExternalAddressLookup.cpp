#include "externaladdress/ExternalAddressLookup.h"

#include <QPointer>

#include <algorithm>

namespace {

LookupService firstOverIPv4(const QList<LookupService>& services) {
    const auto found = std::find_if(services.begin(), services.end(), [](const LookupService& s) {
        return s.family != ServiceFamily::ipv6;
    });
    return found != services.end() ? *found : LookupService{};
}

}  // namespace

ExternalAddressLookup::ExternalAddressLookup(HttpClient& client, QList<LookupService> services,
                                             QObject* parent)
    : QObject(parent), client_(client), service_(firstOverIPv4(services)) {
    deferred_.setSingleShot(true);
    connect(&deferred_, &QTimer::timeout, this, &ExternalAddressLookup::start);
}

ExternalAddressLookup::~ExternalAddressLookup() {
    // The client outlives this object: its completion must not call into it.
    cancel();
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

void ExternalAddressLookup::start() {
    lastStart_.start();
    lastCancelled_ = false;
    const quint64 token = ++latestToken_;
    QPointer<ExternalAddressLookup> self(this);
    const HttpClient::RequestId id =
        client_.get(service_.url, [self, token](const HttpReply& reply) {
            // Only the latest request's reply counts, even from a client that answers a request
            // after it was cancelled.
            if (!self || token != self->latestToken_) {
                return;
            }
            self->inFlight_ = 0;
            self->answeredToken_ = token;
            emit self->finished(reply);
        });
    // A client may answer before get() returns (one that cannot start at all).
    if (self && answeredToken_ != token && latestToken_ == token) {
        inFlight_ = id;
    }
}
