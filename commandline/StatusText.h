// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressStatus.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The forms in which a command prints the status. Each ends without a newline.
namespace statustext {

// {"local":[{"interface","address","kind","up"}…],"external":{"ip","organisation","city",
// "country","source"}|null,"externalV6":…|null,"reachable":…,"expected":…,"lookup":…}; a field
// nobody told is null. "up" is false while the address's interface is down or has no carrier.
QJsonObject toJson(const AddressStatus& status);
// The same, compact, on one line.
QByteArray jsonLine(const AddressStatus& status);
// A readable table: the local addresses, then the external address with its details.
QString table(const AddressStatus& status);
// The external address; "Looking up…" while the first answer is awaited, "Not Connected"
// without a route, "No external address" with one.
QString textLine(const AddressStatus& status);
// The external address as the menu tells it: also why there is none ("Lookups off", "No answer
// from the lookup services").
QString externalLine(const AddressStatus& status);
// For waybar's custom module: {"text","tooltip","class":"connected"|"disconnected"|"looking-up"};
// without an address the tooltip says why.
QByteArray waybarLine(const AddressStatus& status);
// Rows as a table: columns padded to their widest cell, two spaces apart. A row's last cell is not
// padded, so it does not widen its column either: a row of one cell spans the table.
QString columns(const QList<QStringList>& rows);

}  // namespace statustext
