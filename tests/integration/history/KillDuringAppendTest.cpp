// SPDX-License-Identifier: GPL-3.0-or-later
// A writer killed (SIGKILL) at random moments while it appends (and, past the byte bound, while
// it rewrites the file): every line it finished stays readable unless the bounds drop it,
// nothing is repeated, and the next append drops a line the kill cut short.
#include "platform/linux/history/FileAddressHistory.h"
#include "tests/integration/history/HistoryWriter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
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

// The lines, from the first, are the entries first, first + 1, … next - 1: the newest ones, as
// many as the bounds hold. A last line without its newline counts when it is a whole entry.
struct Lines {
    int first = 0;
    int next = -1;  // -1: they are not
    bool cut = false;
};

Lines checkLines(const QByteArray& bytes) {
    Lines found;
    QList<QByteArray> lines = bytes.split('\n');
    if (historyline::fromLine(lines.constLast())) {
        lines.append(QByteArray());
    }
    found.cut = !lines.constLast().isEmpty();
    lines.removeLast();
    if (!lines.isEmpty()) {
        const std::optional<HistoryEntry> first = historyline::fromLine(lines.constFirst());
        found.first = first ? first->source.mid(4).toInt() : -1;
    }
    qint64 size = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const std::optional<HistoryEntry> entry = historyline::fromLine(lines.at(i));
        if (!entry || *entry != historywriter::entryFor(found.first + i)) {
            ADD_FAILURE() << "line " << i << " is not entry " << found.first + i << ": "
                          << lines.at(i).left(120).toStdString();
            return found;
        }
        size += lines.at(i).size() + 1;
    }
    // Older ones went only as the bounds asked.
    if (found.first > 0) {
        const qint64 older =
            historyline::toLine(historywriter::entryFor(found.first - 1)).size() + 1;
        EXPECT_TRUE(lines.size() >= AddressHistory::kMaxEntries ||
                    size + older > FileAddressHistory::kMaxBytes)
            << "entries before " << found.first << " went with " << lines.size() << " lines and "
            << size << " bytes kept";
    }
    found.next = found.first + static_cast<int>(lines.size());
    return found;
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

        const Lines now = checkLines(readAll(path));
        ASSERT_GE(now.next, count) << "kill " << kill << ": entries were lost";
        const QList<HistoryEntry> read = FileAddressHistory(path).entries();
        if (now.next > now.first) {
            EXPECT_EQ(read.constLast(), historywriter::entryFor(now.next - 1)) << "kill " << kill;
        }
        // A kill between the append and the rewrite leaves the file past the bound, of which
        // a reader sees the newest within it.
        EXPECT_LE(read.size(), now.next - now.first) << "kill " << kill;
        if (QFileInfo(path).size() <= FileAddressHistory::kMaxBytes) {
            EXPECT_EQ(read.size(), now.next - now.first) << "kill " << kill;
        }
        count = now.next;
        cuts += now.cut ? 1 : 0;
    }
    std::cout << killCount() << " kills, " << count << " entries, " << cuts
              << " kills cut a line short" << std::endl;

    // The next append, by a writer that never saw the kill, starts on a line of its own.
    FileAddressHistory history(path);
    ASSERT_TRUE(history.append(historywriter::entryFor(count)));
    const Lines after = checkLines(readAll(path));
    EXPECT_EQ(after.next, count + 1);
    EXPECT_FALSE(after.cut);
}

}  // namespace
