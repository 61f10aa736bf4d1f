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
