// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace settingskeys {
// The status item shows the external address as its title instead of the icon.
inline const QString kShowIpAddress = QStringLiteral("showIpAddress");
// A notification is posted when the external address changes.
inline const QString kDisplayNotifications = QStringLiteral("displayNotifications");
// The detail lines show at every opening of the menu, as if Alt were held: for desktops where
// the keys cannot be read (Wayland).
inline const QString kAlwaysShowDetails = QStringLiteral("alwaysShowDetails");
// The name of the one lookup service to ask; empty (or a name no service has) for Automatic:
// every service in order until one answers.
inline const QString kLookupService = QStringLiteral("lookupService");
// The local section lists the global IPv6 addresses too, and each lookup also asks for the
// public IPv6 address.
inline const QString kShowIPv6Addresses = QStringLiteral("showIPv6Addresses");
// Off, no request leaves the machine for the external address. On unless the user turned it
// off: a settings file that does not have it yet counts as on.
inline const QString kExternalLookups = QStringLiteral("externalLookups");
// The user is warned when an external address matches none of the expected-address rules:
// organisations, countries (names or codes), address ranges (one entry per line each), or a VPN
// carrying the route the address was looked up over.
inline const QString kWarnUnexpectedAddress = QStringLiteral("warnUnexpectedAddress");
inline const QString kExpectedOrganisations = QStringLiteral("expectedOrganisations");
inline const QString kExpectedCountries = QStringLiteral("expectedCountries");
inline const QString kExpectedAddressRanges = QStringLiteral("expectedAddressRanges");
inline const QString kExpectedWithVpnRoute = QStringLiteral("expectedWithVpnRoute");
// The organisation, city and country come from a local MaxMind-format database where one opens,
// and the lookup services are asked for the address alone.
inline const QString kLocationDatabase = QStringLiteral("locationDatabase");
// The database file, or a folder holding databases by their usual names; empty for the usual
// folders.
inline const QString kLocationDatabasePath = QStringLiteral("locationDatabasePath");
// Every change of the external address is kept in a file on this machine, never sent anywhere.
// On unless the user turned it off.
inline const QString kKeepHistory = QStringLiteral("keepHistory");
// In address mode the panel text (and the tooltip) begins with the country's flag as its
// regional-indicator pair. Off by default.
inline const QString kShowCountryFlag = QStringLiteral("showCountryFlag");
// The menu leaves out the addresses of interfaces the kernel calls virtual (bridges, veth,
// dummy, container and virtual-machine networks), except the one the route to the internet
// leaves by; tunnels are never left out. Scripts still see every address. Off by default.
inline const QString kHideVirtualInterfaces = QStringLiteral("hideVirtualInterfaces");
// The user closed the notification that says the shell needs an extension to show the status
// item (GNOME's AppIndicator extension): it is not shown again. Not in the preferences.
inline const QString kStatusAreaNoticeDismissed = QStringLiteral("statusAreaNoticeDismissed");
}  // namespace settingskeys
