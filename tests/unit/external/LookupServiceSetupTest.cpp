// SPDX-License-Identifier: GPL-3.0-or-later
// The user's services file as the program reads it at start.
#include "app/LookupServiceSetup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the reading of the services file at start against real files in a temporary folder, and
// checks the resulting services together with what is written to stderr. A test puts bytes at the
// path with write(), or leaves the path empty, and read() then makes the call while stderr is
// captured. The built-in services stay in the list in all of these tests; a bad file or entry
// shows up as lines on stderr.
class LookupServiceSetupTest : public ::testing::Test {
protected:
    // Replaces earlier content, as WriteOnly truncates, and the file is closed on return, so a
    // following read() sees all the bytes. A failed ASSERT leaves this method but not the test
    // that called it.
    void write(const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    // The services' names and what went to stderr, as lines.
    std::pair<QStringList, QStringList> read(const QUrl& buildUrl = QUrl()) {
        ::testing::internal::CaptureStderr();
        // Has to run between starting and ending the capture, or its messages would be missed.
        const QList<LookupService> services = lookupServicesForRun(buildUrl, path);
        const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
        QStringList names;
        for (const LookupService& service : services) {
            names.append(service.name);
        }
        // Dropping empty parts removes the one after the last newline, so the number of lines
        // equals the number of one-line messages.
        return {names, err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
    }

    QTemporaryDir dir;
    // Must be declared after dir: members are initialised in the order of declaration, and this
    // one uses it.
    QString path = dir.filePath(QStringLiteral("services.json"));
    const QStringList builtIns{"ipinfo.io",     "am.i.mullvad.net", "ipwho.is",
                               "ifconfig.co",   "v6.ipinfo.io",     "ipv6.am.i.mullvad.net",
                               "api.ipify.org", "api6.ipify.org"};
};

TEST_F(LookupServiceSetupTest, NoFileMeansTheBuiltInsSilently) {
    const auto [names, err] = read(QUrl(QStringLiteral("https://lookup.example.org/")));
    EXPECT_EQ(names, QStringList{"Built-in"} + builtIns);
    EXPECT_EQ(err, QStringList());
}

TEST_F(LookupServiceSetupTest, AnInvalidEntryIsReportedAndTheRestComeFirst) {
    // The two faults are found at different stages: the plain http URL when the entries are
    // parsed, the taken name when they are joined with the built-in services. The messages come in
    // that order.
    const QByteArray content =
        R"([{"name":"Mine","url":"https://a.test/","fields":{"ip":"ip"}},
            {"name":"Plain","url":"http://b.test/","fields":{"ip":"ip"}},
            {"name":"ifconfig.co","url":"https://c.test/","fields":{"ip":"ip"}},
            {"name":"Also mine","url":"https://d.test/","fields":{"ip":"ip"},"family":"ipv6"}])";
    write(content);
    const auto [names, err] = read();
    EXPECT_EQ(names, QStringList({"Mine", "Also mine"}) + builtIns);
    ASSERT_EQ(err.size(), 2) << qPrintable(err.join('\n'));
    EXPECT_TRUE(err[0].startsWith(QStringLiteral("tarnwick.lookup: ") + path +
                                  QStringLiteral(": entry 2: ")))
        << qPrintable(err[0]);
    EXPECT_TRUE(err[0].contains(QLatin1String("https"))) << qPrintable(err[0]);
    EXPECT_TRUE(err[1].contains(QLatin1String("\"ifconfig.co\": the name is already taken")))
        << qPrintable(err[1]);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content) << "the file is never rewritten";
}

TEST_F(LookupServiceSetupTest, AFileThatDoesNotReadIsReportedOnceAndIgnored) {
    // An object instead of an array, JSON that is cut off, and bytes that are not valid UTF-8.
    // Each gives one line for the whole file, not one per entry.
    for (const QByteArray& content :
         {QByteArray(R"({"name":"Mine"})"), QByteArray("[{"), QByteArray("\xff\xfe")}) {
        write(content);
        const auto [names, err] = read();
        EXPECT_EQ(names, builtIns) << content.constData();
        ASSERT_EQ(err.size(), 1) << content.constData();
        EXPECT_TRUE(
            err[0].startsWith(QStringLiteral("tarnwick.lookup: ") + path + QStringLiteral(": ")))
            << qPrintable(err[0]);
        EXPECT_TRUE(err[0].endsWith(QStringLiteral("; ignored"))) << qPrintable(err[0]);
    }
}

TEST_F(LookupServiceSetupTest, AFileThatCannotBeOpenedIsReportedOnceAndIgnored) {
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    // Something exists at the path, so this is not the silent case of a missing file and one line
    // is expected.
    const auto [names, err] = read();
    EXPECT_EQ(names, builtIns);
    ASSERT_EQ(err.size(), 1);
    EXPECT_TRUE(err[0].contains(QLatin1String("cannot be read"))) << qPrintable(err[0]);
}

}  // namespace
