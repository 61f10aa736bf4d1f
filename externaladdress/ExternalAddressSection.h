// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "externaladdress/LookupService.h"
#include "platform/Platform.h"
#include "platform/ReachabilityFlags.h"
#include "statusmenu/AddressSection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ExternalAddresses;
class ExternalAddressLookup;
struct HttpReply;
class QMenu;

// The menu's external section and the lookups behind it: the external address with its
// organisation and location, looked up when the network is reachable, "Not Connected" when it
// is not, "Looking up…" while no address is shown and one is awaited, and a line saying so when
// every service failed. While an address is unexpected, a line says so first, with the reasons
// among the details. With IPv6 shown, the IPv4 and the IPv6 address are looked up side by side,
// each while its family has a route, and the IPv6 address shows as a second line.
class ExternalAddressSection : public AddressSection {
    Q_OBJECT
public:
    // services: the lookup services in the order they are tried.
    ExternalAddressSection(const Platform& platform, const QList<LookupService>& services,
                           QObject* parent = nullptr);
    ~ExternalAddressSection() override;

    // From a fresh reading of the reachability probe.
    void update();
    // The same for a Refresh: a lookup that began a moment ago answers it, an older one is
    // asked again.
    void refresh();
    // Looks the addresses up for the families that are reachable (joining lookups in flight),
    // else shows "Not Connected" at once.
    void show(const std::optional<ReachabilityFlags>& flags,
              const std::optional<ReachabilityFlags>& ipv6Flags);
    // Lookups in flight were made for a network that may be gone: their answers never count.
    void invalidate();

    // A reply of the first service, decoded with its shape.
    void handleLookupReply(const HttpReply& reply);
    // The IPv4 lookup's answer (with IPv6 not shown: the only lookup's); nothing when every
    // service failed.
    void handleLookupAnswer(const std::optional<LookupAnswer>& answer);
    // The IPv6 lookup's answer; nothing when every service failed.
    void handleIPv6LookupAnswer(const std::optional<LookupAnswer>& answer);
    // The warning came, went or has other reasons (a rule changed): its lines follow.
    void showWarning();
    // The answer held is shown again, as a setting of how it shows now says, and answered()
    // is emitted; nothing while none is held.
    void redraw();

    // The address the panel, the tooltip and notifications follow: the IPv4 answer, else the
    // IPv6 one. Kept when a lookup fails; gone when the network is.
    const std::optional<QString>& address() const { return address_; }
    // The country code of the answer address() comes from, while one is held and has a code.
    const std::optional<QString>& countryCode() const { return countryCode_; }
    // The IPv6 lookup's address while it has one.
    std::optional<QString> ipv6Address() const;
    // The name of the service whose answer the section shows; empty when none does.
    const QString& answeringService() const { return answeringService_; }
    // The answers behind the lines.
    ExternalAddresses* addresses() const { return addresses_; }
    ExternalAddressLookup* lookup() const;
    ExternalAddressLookup* ipv6Lookup() const;

signals:
    // "Not Connected" shows.
    void notConnected();
    // A lookup is under way and no address is held: "Looking up…" shows.
    void lookingUp();
    // Every lookup failed: the section says so, and no address shows.
    void failed();
    // Lookups are off: "Lookups off" shows, and no address.
    void lookupsOff();
    // An answer shows. The tooltip's lines: the address, or its details while the panel shows
    // the address.
    void answered(const QStringList& toolTip);

private:
    void showNotConnected();
    void showLookupsOff();
    void showLookingUp();
    // The lines from the answers held now.
    void showAnswers();
    void showPlaceholder(const QString& text);
    // The warning's lines, then the answer's; the tooltip's lines go to toolTip.
    QList<MenuLine> answerLines(const LookupAnswer& primary, QStringList* toolTip) const;
    QList<MenuLine> lines(const IPAddress& record, const std::optional<QString>& ipv6Address,
                          bool showIpAddress, QStringList* toolTip) const;
    // "Unexpected address" and its reasons while an answer held is unexpected; else nothing.
    QList<MenuLine> warningLines() const;
    void notifyAddressChange(const std::optional<QString>& previousAddress,
                             const QString& newAddress);

    Platform platform_;
    ExternalAddresses* addresses_;
    std::optional<QString> address_;
    std::optional<QString> countryCode_;
    QString answeringService_;
};
