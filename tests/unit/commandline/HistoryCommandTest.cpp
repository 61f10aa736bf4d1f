// SPDX-License-Identifier: GPL-3.0-or-later
// --history and --history --json on a history read from a file's text.
#include "commandline/HistoryCommand.h"
#include "commandline/RunCommand.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Command = CommandLineOptions::Command;
using Format = CommandLineOptions::Format;

// Oldest first, as the file has them; a line that is no entry, and one a crash cut short.
const QByteArray kFixture =
    R"({"time":"2026-12-01T08:00:00Z","address":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom","source":"ipwho.is"})"
    "\n"
    "garbage\n"
    R"({"time":"2026-12-05T09:30:00Z","address":"2001:db8::1","organisation":null,"city":null,"country":null,"source":"svc"})"
    "\n"
    R"({"time":"2026-12-18T12:34:56Z","address":"198.51.100.4","organisation":null,"city":"Paris","country":null,"source":"svc"})"
    "\n"
    R"({"time":"2026-12-19T1)";

QString local(const char* utc) {
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class HistoryCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        out.open(QIODevice::ReadWrite);
        err.open(QIODevice::ReadWrite);
    }
    int run(Format format, const AddressHistory* from) {
        return runHistoryCommand({Command::History, format, true}, from, out, err);
    }

    FakeAddressHistory history;
    QBuffer out;
    QBuffer err;
};

TEST_F(HistoryCommandTest, TheTableListsTheEntriesNewestFirst) {
    history.load(kFixture);
    ASSERT_EQ(run(Format::Text, &history), exitstatus::kSuccess);
    const QStringList lines = QString::fromUtf8(out.data()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << out.data().toStdString();
    EXPECT_EQ(lines[0].simplified(), QStringLiteral("Time Address Organisation Location Source"));
    EXPECT_EQ(lines[1].simplified(),
              local("2026-12-18T12:34:56Z") + QStringLiteral(" 198.51.100.4 Paris svc"));
    EXPECT_EQ(lines[2].simplified(),
              local("2026-12-05T09:30:00Z") + QStringLiteral(" 2001:db8::1 svc"));
    EXPECT_EQ(lines[3].simplified(),
              local("2026-12-01T08:00:00Z") +
                  QStringLiteral(" 203.0.113.7 Example Networks Leeds, United Kingdom ipwho.is"));
    EXPECT_EQ(lines[4], QString());
    // The columns line up.
    EXPECT_EQ(lines[1].indexOf(QStringLiteral("198.51.100.4")),
              lines[0].indexOf(QStringLiteral("Address")));
    EXPECT_EQ(lines[3].indexOf(QStringLiteral("ipwho.is")),
              lines[0].indexOf(QStringLiteral("Source")));
    EXPECT_TRUE(err.data().isEmpty());
}

TEST_F(HistoryCommandTest, JsonIsOneArrayWithTheFilesKeysNewestFirst) {
    history.load(kFixture);
    ASSERT_EQ(run(Format::Json, &history), exitstatus::kSuccess);
    ASSERT_TRUE(out.data().endsWith('\n'));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out.data(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out.data().toStdString();
    const QJsonArray array = document.array();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].toObject(), (QJsonObject{{"time", "2026-12-18T12:34:56Z"},
                                                {"address", "198.51.100.4"},
                                                {"organisation", QJsonValue::Null},
                                                {"city", "Paris"},
                                                {"country", QJsonValue::Null},
                                                {"source", "svc"}}));
    EXPECT_EQ(array[1].toObject().value("address"), QStringLiteral("2001:db8::1"));
    EXPECT_EQ(array[2].toObject().value("country"), QStringLiteral("United Kingdom"));
}

// Anything the file holds that would drive the terminal: an OSC title, a screen clear, an OSC 52
// clipboard write, a bell, a C1 CSI and a right-to-left override.
TEST_F(HistoryCommandTest, TheTablePrintsNoneOfTheFilesControlCharacters) {
    history.load(
        R"({"time":"2026-12-01T08:00:00Z","address":"203.0.113.7\u001b[2J","organisation":)"
        R"("\u001b]0;owned\u0007Evil\u001b[2J\u001b[H\u001b]52;c;ZWNobyBoaQ==\u0007 Org",)"
        R"("city":"\u202eLeeds\u009b31m","country":"\u2067UK\u2069","source":"s\u0007vc\t"})"
        "\n");
    ASSERT_EQ(run(Format::Text, &history), exitstatus::kSuccess);
    const QString printed = QString::fromUtf8(out.data());
    for (const QChar c : printed) {
        EXPECT_TRUE(c == u'\n' ||
                    (c.category() != QChar::Other_Control && c.direction() != QChar::DirRLO &&
                     c != QChar(0x2067) && c != QChar(0x2069)))
            << "U+" << QString::number(c.unicode(), 16).toStdString();
    }
    EXPECT_TRUE(printed.contains(QStringLiteral("]0;ownedEvil[2J[H]52;c;ZWNobyBoaQ== Org")))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Leeds31m, UK"))) << printed.toStdString();

    // JSON escapes them, and keeps what the file says.
    out.buffer().clear();
    out.seek(0);
    ASSERT_EQ(run(Format::Json, &history), exitstatus::kSuccess);
    EXPECT_FALSE(out.data().contains('\x1b'));
    EXPECT_EQ(QJsonDocument::fromJson(out.data()).array()[0].toObject().value("city"),
              QStringLiteral("\u202eLeeds\u009b31m"));
}

// One long cell is cut short: it neither pads every row to its width nor fills the terminal.
TEST_F(HistoryCommandTest, ALongCellIsCutShortAndTheOutputStaysSmall) {
    QByteArray file;
    for (int i = 0; i < 100; ++i) {
        file +=
            R"({"time":"2026-12-01T08:00:00Z","address":"203.0.113.7","organisation":"Example",)"
            R"("city":null,"country":null,"source":"svc"})"
            "\n";
    }
    // Beyond the Basic Multilingual Plane too: the cut never splits a character.
    const QString organisation =
        QString(47, u'x') + QString::fromUtf8("\U0001F600") + QString(1024 * 1024, u'O');
    file += R"({"time":"2026-12-02T08:00:00Z","address":"198.51.100.4","organisation":")" +
            organisation.toUtf8() + R"(","city":null,"country":null,"source":"svc"})" + "\n";
    history.load(file);
    ASSERT_EQ(run(Format::Text, &history), exitstatus::kSuccess);
    const QStringList lines = QString::fromUtf8(out.data()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 102);
    EXPECT_LT(out.data().size(), 102 * 200);
    EXPECT_EQ(lines[1].simplified(), local("2026-12-02T08:00:00Z") +
                                         QStringLiteral(" 198.51.100.4 ") + QString(47, u'x') +
                                         QStringLiteral("… svc"));
    EXPECT_EQ(lines[2].indexOf(QStringLiteral("svc")), lines[1].indexOf(QStringLiteral("svc")));
}

TEST_F(HistoryCommandTest, AnEmptyHistoryPrintsNothingOrAnEmptyArray) {
    EXPECT_EQ(run(Format::Text, &history), exitstatus::kSuccess);
    EXPECT_TRUE(out.data().isEmpty());
    EXPECT_EQ(run(Format::Json, &history), exitstatus::kSuccess);
    EXPECT_EQ(out.data(), "[]\n");
    EXPECT_TRUE(err.data().isEmpty());
}

TEST_F(HistoryCommandTest, AHistoryThatCannotBeReadIsOneLineAndAnError) {
    history.load(kFixture);
    history.readError = QStringLiteral("cannot read /s/history.jsonl: it is a named pipe");
    for (const Format format : {Format::Text, Format::Json}) {
        err.buffer().clear();
        err.seek(0);
        EXPECT_EQ(run(format, &history), exitstatus::kError);
        EXPECT_EQ(err.data(), "tarnwick: cannot read /s/history.jsonl: it is a named pipe\n");
    }
    EXPECT_TRUE(out.data().isEmpty()) << "nothing of what was there before";
}

TEST_F(HistoryCommandTest, WithoutAHistoryItIsAnError) {
    EXPECT_EQ(run(Format::Text, nullptr), exitstatus::kError);
    EXPECT_TRUE(out.data().isEmpty());
    EXPECT_TRUE(err.data().startsWith("tarnwick: ")) << err.data().toStdString();
}

}  // namespace
