// SPDX-License-Identifier: GPL-3.0-or-later
// The history file's line format: what is written reads back the same, and a line that is not
// an entry is refused rather than half read.
#include "platform/HistoryEntry.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

TEST(HistoryLineTest, EntriesReadBackAsWritten) {
    const HistoryEntry full{utc("2026-12-18T12:34:56Z"),
                            QStringLiteral("203.0.113.7"),
                            QStringLiteral("Example \"Net\", Ltd"),
                            QStringLiteral("Zürich"),
                            QStringLiteral("Switzerland"),
                            QStringLiteral("ipwho.is")};
    const HistoryEntry bare{utc("2026-03-29T02:30:00Z"),
                            QStringLiteral("2001:db8::1"),
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            QString()};
    const HistoryEntry empty{utc("2027-01-01T00:00:00Z"),
                             QStringLiteral("198.51.100.4"),
                             QString(),
                             QString(),
                             QString(),
                             QStringLiteral("svc")};
    for (const HistoryEntry& entry : {full, bare, empty}) {
        const QByteArray line = historyline::toLine(entry);
        EXPECT_FALSE(line.contains('\n')) << line.toStdString();
        const std::optional<HistoryEntry> back = historyline::fromLine(line);
        ASSERT_TRUE(back) << line.toStdString();
        EXPECT_EQ(*back, entry) << line.toStdString();
        EXPECT_EQ(back->time.timeZone(), QTimeZone::utc());
    }
    EXPECT_EQ(historyline::toLine(bare),
              R"({"time":"2026-03-29T02:30:00Z","address":"2001:db8::1","organisation":null,)"
              R"("city":null,"country":null,"source":""})");
    // An empty text stays a text: the service said it.
    EXPECT_TRUE(historyline::toLine(empty).contains(R"("organisation":"")"));
}

TEST(HistoryLineTest, LinesThatAreNoEntryAreRefused) {
    const char* lines[] = {
        "",
        "not json",
        R"({"time":"2026-12-18T12:34:56Z","address":"203.0.113.7","sou)",  // cut short
        R"(["2026-12-18T12:34:56Z","203.0.113.7"])",
        R"({"address":"203.0.113.7"})",
        R"({"time":"2026-12-18T12:34:56Z"})",
        R"({"time":"2026-12-18T12:34:56Z","address":""})",
        R"({"time":"2026-12-18 12:34:56","address":"203.0.113.7"})",
        R"({"time":"2026-12-18T12:34:56+01:00","address":"203.0.113.7"})",
        R"({"time":"2026-02-30T12:34:56Z","address":"203.0.113.7"})",
        R"({"time":"2026-12-18T25:00:00Z","address":"203.0.113.7"})",
        R"({"time":"2026-12-18T12:34:56Z","address":"203.0.113.7","city":7})",
        R"({"time":"2026-12-18T12:34:56Z","address":"203.0.113.7","source":["a"]})",
    };
    for (const char* line : lines) {
        EXPECT_FALSE(historyline::fromLine(QByteArray(line))) << line;
    }
}

TEST(HistoryLineTest, FieldsLeftOutReadAsAbsent) {
    const std::optional<HistoryEntry> entry =
        historyline::fromLine(R"({"time":"2026-12-18T12:34:56Z","address":"203.0.113.7"})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->organisation, std::nullopt);
    EXPECT_EQ(entry->city, std::nullopt);
    EXPECT_EQ(entry->source, QString());
}

}  // namespace
