// SPDX-License-Identifier: GPL-3.0-or-later
// A writer killed (SIGKILL) at random moments while it appends: every line it finished stays
// readable, nothing is lost or repeated, and the next append drops a line the kill cut short.
#include "platform/linux/history/FileAddressHistory.h"
#include "tests/integration/history/HistoryWriter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <iostream>

namespace {

// TARNWICK_KILLS runs more (or fewer) kills.
int killCount() {
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("TARNWICK_KILLS", &ok);
    return ok && kills > 0 ? kills : 40;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The complete lines must be entries 0, 1, 2 … in order; gives their number, or -1.
int checkCompleteLines(const QByteArray& bytes, bool* cut) {
    const QList<QByteArray> lines = bytes.split('\n');
    *cut = !lines.constLast().isEmpty();
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const std::optional<HistoryEntry> entry = historyline::fromLine(lines.at(i));
        if (!entry || *entry != historywriter::entryFor(i)) {
            ADD_FAILURE() << "line " << i << " is not entry " << i << ": "
                          << lines.at(i).left(120).toStdString();
            return -1;
        }
    }
    return static_cast<int>(lines.size()) - 1;
}

TEST(KillDuringAppendTest, EveryFinishedLineSurvivesAndACutOneIsDropped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tarnwick/history.jsonl"));
    int count = 0;
    int cuts = 0;
    for (int kill = 0; kill < killCount(); ++kill) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(TARNWICK_HISTORY_WRITER), {QStringLiteral("loop"), path});
        const bool ready = testsupport::waitUntil(
            [&] {
                writer.waitForReadyRead(5);
                return writer.canReadLine() || writer.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(20));
        ASSERT_TRUE(ready && writer.readLine().trimmed() == "ready") << "kill " << kill;
        QThread::usleep(QRandomGenerator::global()->bounded(5000));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        writer.waitForFinished(10000);

        bool cut = false;
        const int now = checkCompleteLines(readAll(path), &cut);
        ASSERT_GE(now, count) << "kill " << kill << ": entries were lost";
        EXPECT_EQ(FileAddressHistory(path).entries().size(), now) << "kill " << kill;
        count = now;
        cuts += cut ? 1 : 0;
    }
    std::cout << killCount() << " kills, " << count << " entries, " << cuts
              << " kills cut a line short" << std::endl;

    // The next append, by a writer that never saw the kill, starts on a line of its own.
    FileAddressHistory history(path);
    ASSERT_TRUE(history.append(historywriter::entryFor(count)));
    bool cut = true;
    EXPECT_EQ(checkCompleteLines(readAll(path), &cut), count + 1);
    EXPECT_FALSE(cut);
}

}  // namespace
