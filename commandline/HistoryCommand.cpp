// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/HistoryCommand.h"

#include "commandline/RunCommand.h"
#include "commandline/StatusText.h"
#include "externaladdress/AddressText.h"
#include "platform/AddressHistory.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>

namespace {

// The command line's texts share one translation context.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// Past this, a cell is cut short: one long organisation would pad every row to its width.
constexpr qsizetype kMaxCellWidth = 48;

// What the file says, as a terminal may show it: escape sequences and bidirectional controls
// in the file would drive the terminal, as they would turn the menu's lines round.
QString cell(const QString& text) {
    QString cleaned = addresstext::cleanedForDisplay(text);
    if (cleaned.size() <= kMaxCellWidth) {
        return cleaned;
    }
    qsizetype cut = kMaxCellWidth - 1;
    if (cleaned.at(cut).isLowSurrogate()) {
        --cut;
    }
    return cleaned.left(cut) + QChar(0x2026);
}

// Gives "City, Country" when both are known, the one that is known otherwise, and an empty string
// when neither is.
QString location(const HistoryEntry& entry) {
    if (entry.city && entry.country) {
        return *entry.city + QStringLiteral(", ") + *entry.country;
    }
    return entry.country.value_or(entry.city.value_or(QString()));
}

}  // namespace

int runHistoryCommand(const CommandLineOptions& options, const AddressHistory* history,
                      QIODevice& out, QIODevice& err) {
    if (!history) {
        err.write("tarnwick: " + CommandLine::tr("No history is kept here.").toUtf8() + '\n');
        return exitstatus::kError;
    }
    AddressHistory::Contents contents = history->read();
    if (!contents.error.isEmpty()) {
        err.write("tarnwick: " + contents.error.toUtf8() + '\n');
        return exitstatus::kError;
    }
    QList<HistoryEntry>& entries = contents.entries;
    std::reverse(entries.begin(), entries.end());
    if (options.format == CommandLineOptions::Format::Json) {
        QJsonArray array;
        for (const HistoryEntry& entry : entries) {
            array.append(historyline::toJson(entry));
        }
        out.write(QJsonDocument(array).toJson(QJsonDocument::Compact) + '\n');
        return exitstatus::kSuccess;
    }
    if (entries.isEmpty()) {
        return exitstatus::kSuccess;
    }
    QList<QStringList> rows{{CommandLine::tr("Time"), CommandLine::tr("Address"),
                             CommandLine::tr("Organisation"), CommandLine::tr("Location"),
                             CommandLine::tr("Source")}};
    for (const HistoryEntry& entry : entries) {
        rows.append({entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     cell(entry.address), cell(entry.organisation.value_or(QString())),
                     cell(location(entry)), cell(entry.source)});
    }
    out.write((statustext::columns(rows) + QLatin1Char('\n')).toUtf8());
    return exitstatus::kSuccess;
}
