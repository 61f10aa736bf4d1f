// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/DBusMenuLabel.h"

QString dbusMenuLabel(const QString& qtText) {
    QString label;
    label.reserve(qtText.size() + 2);
    bool mnemonicSeen = false;
    for (qsizetype i = 0; i < qtText.size(); ++i) {
        const QChar c = qtText.at(i);
        if (c == QLatin1Char('_')) {
            label += QLatin1String("__");
        } else if (c != QLatin1Char('&')) {
            label += c;
        } else if (i + 1 < qtText.size() && qtText.at(i + 1) == QLatin1Char('&')) {
            label += QLatin1Char('&');
            ++i;
        } else if (!mnemonicSeen && i + 1 < qtText.size()) {
            // Qt underlines only the first marked letter; later markers just vanish.
            label += QLatin1Char('_');
            mnemonicSeen = true;
        }
    }
    return label;
}
