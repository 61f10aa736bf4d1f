// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk: the writer helper fills a 64 KiB tmpfs (in a mount namespace of its own) with
// history lines. Appends then fail, with one warning and no crash, and every line written
// before is intact, with no part of a failed one after it.
#include "tests/integration/history/HistoryWriter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(FullDiskTest, AppendsFailButNothingWrittenBeforeIsLost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(
        QStringLiteral("unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
         QStringLiteral(TARNWICK_HISTORY_WRITER), QStringLiteral("fill"), dir.path()});
    if (!writer.waitForStarted()) {
        GTEST_SKIP() << "unshare cannot be started: " << writer.errorString().toStdString();
    }
    // The event loop may see the end first, after which waitForFinished() is false for good:
    // the state says it either way.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return writer.state() == QProcess::NotRunning || writer.waitForFinished(5); },
        std::chrono::seconds(60)));
    const QByteArray output = writer.readAllStandardOutput();
    if (writer.exitCode() == 77 || (writer.exitCode() == 1 && output.isEmpty())) {
        GTEST_SKIP() << "no tmpfs can be mounted in a mount namespace here (needs root or "
                        "CAP_SYS_ADMIN): "
                     << output.toStdString();
    }
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit) << "the writer crashed";
    ASSERT_EQ(writer.exitCode(), 0) << output.toStdString();

    QHash<QByteArray, QByteArray> report;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0) {
            report.insert(line.left(space), line.mid(space + 1));
        }
    }
    EXPECT_TRUE(report.value("path").startsWith(dir.path().toUtf8() + "/tarnwick/"));
    const int appended = report.value("appended").toInt();
    // Some 150 bytes a line: hundreds fit, not thousands.
    EXPECT_GT(appended, 100);
    EXPECT_LT(appended, 64 * 1024 / 100);
    EXPECT_EQ(report.value("failed").toInt(), 6) << "every append on the full disk fails";
    EXPECT_EQ(report.value("warnings").toInt(), 1) << "one warning for a run of failures";
    EXPECT_EQ(report.value("read").toInt(), appended);

    // Exactly the lines appended before, each whole, and nothing of the failed ones.
    const QByteArray file = QByteArray::fromBase64(report.value("file"));
    ASSERT_TRUE(file.endsWith('\n'));
    const QList<QByteArray> lines = file.chopped(1).split('\n');
    ASSERT_EQ(lines.size(), appended);
    for (int i = 0; i < appended; ++i) {
        EXPECT_EQ(historyline::fromLine(lines.at(i)), historywriter::entryFor(i, false)) << i;
    }
}

}  // namespace
