// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryCsv.h"

#include <QStringList>

namespace historycsv {

namespace {

bool startsLikeAFormula(const QString& text) {
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && kFormulaStarts.contains(text.front());
}

}  // namespace

QString field(const QString& text) {
    QString value = startsLikeAFormula(text) ? QLatin1Char('\'') + text : text;
    const bool quoted = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                        value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'));
    if (!quoted) {
        return value;
    }
    value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QByteArray toCsv(const QList<HistoryEntry>& entries) {
    QString text = QStringLiteral("time,address,organisation,city,country,source\r\n");
    for (const HistoryEntry& entry : entries) {
        const QStringList row{historyline::timeText(entry.time),
                              field(entry.address),
                              field(entry.organisation.value_or(QString())),
                              field(entry.city.value_or(QString())),
                              field(entry.country.value_or(QString())),
                              field(entry.source)};
        text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

}  // namespace historycsv
