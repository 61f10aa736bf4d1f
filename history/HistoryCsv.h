// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HistoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The history as CSV (RFC 4180): a header row, then one row per entry in the order given, each
// ended by CRLF; times in UTC ISO 8601, an absent field empty.
namespace historycsv {

// A field as it stands in a row: quoted, with its quotes doubled, when it holds a comma, a
// quote, CR or LF. Text a spreadsheet would run as a formula (a leading =, +, -, @, tab or CR)
// starts with an apostrophe: organisation and place names come from a lookup service.
QString field(const QString& text);
QByteArray toCsv(const QList<HistoryEntry>& entries);

}  // namespace historycsv
