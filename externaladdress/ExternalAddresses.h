// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/DatabaseLocations.h"
#include "externaladdress/LookupService.h"
#include "platform/AddressStatus.h"
#include "platform/ReachabilityFlags.h"

#include <QList>
#include <QObject>
#include <optional>

class ExternalAddressLookup;
struct ExpectedAddressRules;
class HttpClient;
class LocationDatabase;
class ReachabilityProbe;
class UserDefaults;

// An answer that none of the user's expected-address rules allows, and why.
struct UnexpectedAnswer {
    IPAddress address;
    QStringList reasons;
};

// The external addresses and the lookups behind them, with nothing shown: the IPv4 address,
// and with IPv6 shown the IPv6 one beside it, each looked up while its family has a route.
class ExternalAddresses : public QObject {
    Q_OBJECT
public:
    // services: the lookup services in the order they are tried. The settings say whether IPv6
    // is looked up, which service is chosen and whether the location database (absent where
    // the platform reads none) tells the organisation and location.
    ExternalAddresses(HttpClient& client, UserDefaults& settings,
                      const QList<LookupService>& services, LocationDatabase* database,
                      QObject* parent = nullptr);
    ~ExternalAddresses() override;

    // Looks the addresses up for the families that are reachable (joining lookups in flight,
    // unless the location database came or went since); notConnected() at once when neither is.
    void lookUp(const std::optional<ReachabilityFlags>& flags,
                const std::optional<ReachabilityFlags>& ipv6Flags);
    // The same from a fresh reading of the probe (IPv6's route only while IPv6 is shown).
    void lookUp(ReachabilityProbe& probe);
    // Lookups in flight were made for a network that may be gone: their answers never count.
    void invalidate();
    // A Refresh: as lookUp(probe), where a lookup that began a moment ago answers it (see
    // ExternalAddressLookup::refresh()) and an older one is asked again.
    void refresh(ReachabilityProbe& probe);

    // The IPv4 lookup's answer (with IPv6 not shown: the only lookup's); nothing when every
    // service failed.
    void handleLookupAnswer(const std::optional<LookupAnswer>& answer);
    // The IPv6 lookup's answer; nothing when every service failed.
    void handleIPv6LookupAnswer(const std::optional<LookupAnswer>& answer);

    // The answer the panel, the tooltip and notifications follow: the IPv4 one, else the IPv6
    // one; nothing while neither has an address.
    const std::optional<LookupAnswer>& primaryAnswer() const;
    const std::optional<LookupAnswer>& ipv4Answer() const { return ipv4Answer_; }
    const std::optional<LookupAnswer>& ipv6Answer() const { return ipv6Answer_; }
    // Whether an answer is awaited.
    bool isLookingUp() const;
    // Where the lookup stands, for what is said while no address is held.
    LookupState lookupState() const;
    bool showsIPv6() const;

    // Off, nothing is asked: the routes are still read, and there are no answers. Lookups are
    // made only while this is on and the "externalLookups" setting is too.
    void setLookupsEnabled(bool enabled) { lookupsEnabled_ = enabled; }
    bool lookupsAllowed() const;
    // Whether a location database tells the organisation and location (as of the last lookUp).
    bool usesLocationDatabase() const { return locations_.inUse(); }
    // What scripts are told: the local addresses given, and the external ones held here.
    AddressStatus status(const QList<LocalAddressRecord>& local) const;
    // The answers held now that the user does not expect, IPv4's first; nothing while the
    // warning is off.
    QList<UnexpectedAnswer> unexpectedAnswers() const;

    ExternalAddressLookup* lookup() const { return lookup_; }
    ExternalAddressLookup* ipv6Lookup() const { return ipv6Lookup_; }

signals:
    // Neither family has a route: both answers are gone.
    void notConnected();
    // An answer came (or every service failed), or one was dropped with its family's route.
    void answersChanged();
    // Lookups are not allowed: nothing was asked, and there are no answers.
    void lookupsOff();
    // A lookup is under way while no address is held (the route came back, lookups came on,
    // or a lookup is asked again after a failure).
    void lookingUp();

private:
    // How a lookUp asks: as anyone does (joining what is in flight), or as a Refresh.
    enum class Asking { Request, Refresh };
    void lookUp(const std::optional<ReachabilityFlags>& flags,
                const std::optional<ReachabilityFlags>& ipv6Flags, Asking asking);
    // Nothing in flight, no answer held.
    void forgetAnswers();
    // The answer completed by the location database while one is in use.
    std::optional<LookupAnswer> located(const std::optional<LookupAnswer>& answer) const;

    UserDefaults& settings_;
    DatabaseLocations locations_;
    ExternalAddressLookup* lookup_;
    ExternalAddressLookup* ipv6Lookup_;
    // Each family's latest answer; the IPv4 one is also the only lookup's while IPv6 is off.
    std::optional<LookupAnswer> ipv4Answer_;
    std::optional<LookupAnswer> ipv6Answer_;
    // Whether a VPN carried the route each family's latest lookup went over, and each answer.
    bool ipv4LookupThroughVpn_ = false;
    bool ipv6LookupThroughVpn_ = false;
    bool ipv4AnswerThroughVpn_ = false;
    bool ipv6AnswerThroughVpn_ = false;
    // Whether the internet had a route when it was last read: it never waits for an answer.
    bool reachable_ = false;
    bool lookupsEnabled_ = true;
    // Whether lookups were off when the route was last read.
    bool off_ = false;
    // Whether every service failed each family's latest lookup.
    bool ipv4Failed_ = false;
    bool ipv6Failed_ = false;
};
