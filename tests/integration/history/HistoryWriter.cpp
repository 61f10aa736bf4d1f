// SPDX-License-Identifier: GPL-3.0-or-later
// Appends to a history through the program's own writer, for the tests that kill it or fill
// its disk.
//   tarnwick_history_writer loop FILE
//       appends entries after the newest there, until killed; "ready" once the first is written
//   tarnwick_history_writer fill DIRECTORY
//       run in a mount namespace of its own: mounts a 64 KiB tmpfs on DIRECTORY, appends until
//       the disk is full and a few times more, then reports (see main) and prints the file
#include "tests/integration/history/HistoryWriter.h"
#include "platform/linux/history/FileAddressHistory.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

int warnings = 0;

void countHistoryWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && context.category &&
        std::strcmp(context.category, "tarnwick.history") == 0) {
        ++warnings;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

int loop(const QString& path) {
    FileAddressHistory history(path);
    bool ready = false;
    // After the newest there: the oldest may have gone past the bounds.
    const QList<HistoryEntry> kept = history.entries();
    for (int i = kept.isEmpty() ? 0 : kept.constLast().source.mid(4).toInt() + 1;; ++i) {
        if (!history.append(historywriter::entryFor(i))) {
            std::fprintf(stderr, "append %d failed\n", i);
            return 1;
        }
        if (!ready) {
            std::printf("ready\n");
            std::fflush(stdout);
            ready = true;
        }
    }
}

int fill(const QString& directory) {
    if (::mount("tarnwick-full", QFile::encodeName(directory).constData(), "tmpfs", 0,
                "size=64k,mode=0755") != 0) {
        std::printf("cannot mount: %s\n", std::strerror(errno));
        return 77;
    }
    qInstallMessageHandler(countHistoryWarnings);
    qputenv("XDG_STATE_HOME", QFile::encodeName(directory));
    FileAddressHistory history;
    int appended = 0;
    while (history.append(historywriter::entryFor(appended, false))) {
        ++appended;
    }
    // Again, and with a line larger than the whole disk.
    HistoryEntry large = historywriter::entryFor(appended, false);
    large.organisation = QString(100000, u'o');
    int failed = 1;
    for (int i = 0; i < 5; ++i) {
        failed +=
            history.append(i % 2 == 0 ? large : historywriter::entryFor(appended, false)) ? 0 : 1;
    }
    std::printf("path %s\nappended %d\nfailed %d\nwarnings %d\nread %d\n",
                qUtf8Printable(history.path()), appended, failed, warnings,
                static_cast<int>(history.entries().size()));
    QFile file(history.path());
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    std::printf("file %s\n", file.readAll().toBase64().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("loop")) {
        return loop(args.at(2));
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("fill")) {
        return fill(args.at(2));
    }
    std::fprintf(stderr, "usage: %s loop FILE | fill DIRECTORY\n", argv[0]);
    return 2;
}
