// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HistoryEntry.h"

#include <QTimeZone>

// The entries the history writer helper appends, shared with the tests that judge its file.
namespace historywriter {

// Entry i: a fresh IPv4 address each time, its number in the source. With large, every 64th
// one carries some 400 KB, so that a kill can land in the middle of its write.
inline HistoryEntry entryFor(int i, bool large = true) {
    HistoryEntry entry;
    entry.time = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(i);
    entry.address =
        QStringLiteral("10.%1.%2.%3").arg((i >> 16) & 0xff).arg((i >> 8) & 0xff).arg(i & 0xff);
    entry.organisation =
        large && i % 64 == 63 ? QString(400000, u'o') : QStringLiteral("Example, \"Net\"");
    entry.city = QStringLiteral("Zürich");
    entry.source = QStringLiteral("seq-%1").arg(i);
    return entry;
}

}  // namespace historywriter
