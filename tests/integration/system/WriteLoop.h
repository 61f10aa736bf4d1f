// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantMap>

// What the write-loop helper writes, shared with the test that kills it.
namespace writeloop {

inline const QString kBulkKey = QStringLiteral("history/addresses");

// Written once before the loop; they must survive every kill unchanged.
inline QVariantMap fixedValues() {
    return {{QStringLiteral("showIpAddress"), true},
            {QStringLiteral("displayNotifications"), false},
            {QStringLiteral("alwaysShowDetails"), true}};
}

// The two values the loop alternates: some 16 KB each, in a section of their own (so a file is
// more than one write), of different lengths so the two files are never mistaken for each other.
inline QString bulkValue(int which) {
    const int count = which == 0 ? 700 : 770;
    const QChar tag = which == 0 ? u'A' : u'B';
    QString value;
    value.reserve(count * 24);
    for (int i = 0; i < count; ++i) {
        value += tag + QStringLiteral("-%1 198.51.100.%2 ").arg(i, 5, 10, QChar(u'0')).arg(i % 256);
    }
    return value;
}

}  // namespace writeloop
