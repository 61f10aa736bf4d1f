// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <optional>

// One local address as scripts are told it.
struct LocalAddressRecord {
    QString interface;  // e.g. "enp3s0"
    QString address;    // numeric text
    QString kind;       // "Ethernet", "WiFi", "VPN" or "" for any other interface
    bool up = true;     // false while its interface is down or has no carrier
    // The address the route to the internet leaves by, for its family (the kernel's answer the
    // reachability reads): the one in use.
    bool inUse = false;

    friend bool operator==(const LocalAddressRecord&, const LocalAddressRecord&) = default;
};

// The external address and what its service said of it; an empty field was not told.
struct ExternalAddressRecord {
    QString ip;
    QString organisation;
    QString city;
    QString country;
    QString source;  // the name of the service that answered
    // ISO 3166-1 alpha-2, upper case, as the service or database gave it. (Initialised here so
    // that records written as {ip, organisation, city, country, source} stay complete.)
    QString countryCode = QString();

    friend bool operator==(const ExternalAddressRecord&, const ExternalAddressRecord&) = default;
};

// Where the lookup of the external address stands, for what is said while no address is.
enum class LookupState {
    Idle,       // an address is held, or there is no route to look it up over
    LookingUp,  // no address is held and a lookup is under way
    Failed,     // every service failed the latest lookup
    Off,        // lookups are off
};

// What the program knows of the machine's addresses, as its menu shows it: the local addresses
// in menu order, the external address the panel and tooltip follow (the IPv4 answer, else the
// IPv6 one), and the IPv6 lookup's own answer while IPv6 addresses are shown.
struct AddressStatus {
    QList<LocalAddressRecord> local;
    std::optional<ExternalAddressRecord> external;
    QString externalV6;      // empty while there is none
    bool reachable = false;  // the internet has a route (over IPv4, or IPv6 while shown)
    // False while the user is warned of an external address (IPv4 or IPv6) they do not expect.
    bool expected = true;
    LookupState lookupState = LookupState::Idle;

    friend bool operator==(const AddressStatus&, const AddressStatus&) = default;
};
