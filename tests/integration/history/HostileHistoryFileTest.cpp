// SPDX-License-Identifier: GPL-3.0-or-later
// What may be at the history's path instead of the file we wrote: a named pipe, a device, links,
// a folder, a read-only file, a huge file and garbage. The history goes on each time (without
// keeping anything where it cannot), warns once, leaves what was there as it was, and reads in
// bounded memory; `tarnwick --history` says in one line what is wrong.
#include "platform/linux/history/FileAddressHistory.h"
#include "tests/integration/history/HistoryWriter.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

QStringList historyWarnings;

void recordHistoryWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && context.category &&
        std::strcmp(context.category, "tarnwick.history") == 0) {
        historyWarnings.append(text);
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

QByteArray lineOf(const HistoryEntry& entry) {
    return historyline::toLine(entry) + '\n';
}

bool putFile(const QString& path, const QByteArray& bytes, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

QByteArray digest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex()
                                                                 : QByteArray("unreadable");
}

// What is at a path, to tell that it was left as it was: the kind, mode, size and times, and the
// contents of a file (up to a size worth hashing), the target of a link, the names in a folder.
// A device is not opened.
QByteArray snapshot(const QString& path, int depth = 0) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return "missing";
    }
    QByteArray text;
    for (const qint64 number :
         {qint64(status.st_mode), qint64(status.st_size), qint64(status.st_rdev),
          qint64(status.st_ino), qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec),
          qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec)}) {
        text += QByteArray::number(number) + ' ';
    }
    if (S_ISREG(status.st_mode) && status.st_size < (16 << 20)) {
        text += ' ' + digest(path);
    } else if (S_ISLNK(status.st_mode) && depth == 0) {
        const QString target = QFile::symLinkTarget(path);
        text += " -> " + QFile::encodeName(target) + ' ' + snapshot(target, depth + 1);
    } else if (S_ISDIR(status.st_mode)) {
        text += ' ' + QDir(path).entryList(QDir::AllEntries | QDir::Hidden).join(u' ').toUtf8();
    }
    return text;
}

qint64 peakMemoryKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct HostileFile {
    const char* name;
    // Puts it at path (in a folder of its own, beside which other files may go); false with
    // a reason when it cannot be made here.
    std::function<bool(const QString& path, QString* why)> make;
    // The one warning says this, or there is none.
    const char* warning;
    // What the history still does with it.
    bool readable;
    bool keepsHistory;
    // For a file the history keeps: what it holds after the appends, given what it held.
    std::function<void(const QString& path, const QList<HistoryEntry>& appended)> check;
};

void PrintTo(const HostileFile& hostile, std::ostream* out) {
    *out << hostile.name;
}

// Entries the file held before: 40,000 short lines, more than both bounds hold.
constexpr int kHugeLines = 40000;
// Garbage: binary bytes, a line of text and a last line without its newline.
const QByteArray kGarbage = QByteArray("\x00\xff\x7f binary", 10) + "\nnot json at all\n\x01\x02";

const HostileFile kHostileFiles[] = {
    {"NamedPipe",
     [](const QString& path, QString* why) {
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ||
                (*why = QString::fromLocal8Bit(std::strerror(errno)), false);
     },
     "named pipe", false, false, nullptr},
    {"CharacterDevice",
     [](const QString& path, QString* why) {
         // The same device as /dev/zero.
         if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
             return true;
         }
         *why = QStringLiteral("mknod: ") + QString::fromLocal8Bit(std::strerror(errno));
         return false;
     },
     "device", false, false, nullptr},
    {"LinkToDevZero",
     [](const QString& path, QString* why) {
         *why = QStringLiteral("cannot link");
         return QFile::link(QStringLiteral("/dev/zero"), path);
     },
     "symbolic link", false, false, nullptr},
    {"LinkToTheUsersFile",
     [](const QString& path, QString* why) {
         // Ends in a cut line, which the repair before an append would cut from the target.
         const QString target = QFileInfo(path).path() + QStringLiteral("/mine.jsonl");
         return putFile(target,
                        lineOf(historywriter::entryFor(1, false)) + R"({"time":"2026-01-01T00:0)",
                        why) &&
                QFile::link(QStringLiteral("mine.jsonl"), path);
     },
     "symbolic link", false, false, nullptr},
    {"Folder",
     [](const QString& path, QString* why) {
         *why = QStringLiteral("cannot make the folder");
         return QDir().mkpath(path) && putFile(path + QStringLiteral("/inside"), "kept\n", why);
     },
     "folder", false, false, nullptr},
    {"ReadOnlyFile",
     [](const QString& path, QString* why) {
         return putFile(path, lineOf(historywriter::entryFor(1, false)), why) &&
                QFile::setPermissions(path, QFile::ReadOwner);
     },
     "read-only", true, false, nullptr},
    {"HugeFile",
     [](const QString& path, QString* why) {
         // A gigabyte of hole, 80 MiB of one line again and again, then the newest lines: only
         // the last few MiB may be read.
         QFile file(path);
         if (!file.open(QIODevice::WriteOnly) || !file.resize(1LL << 30) || !file.seek(1LL << 30)) {
             *why = file.errorString();
             return false;
         }
         const QByteArray old = lineOf(historywriter::entryFor(0, false));
         const QByteArray block = old.repeated((1 << 20) / old.size());
         for (int i = 0; i < 80; ++i) {
             file.write(block);
         }
         QByteArray newest;
         for (int i = 1; i <= kHugeLines; ++i) {
             newest += lineOf(historywriter::entryFor(i, false));
         }
         return file.write(newest) == newest.size() || (*why = file.errorString(), false);
     },
     nullptr, true, true,
     [](const QString& path, const QList<HistoryEntry>& appended) {
         // Within both bounds, the newest kept in order: the entry bound is the tighter here.
         EXPECT_LE(QFileInfo(path).size(), FileAddressHistory::kMaxBytes);
         const QList<HistoryEntry> kept = FileAddressHistory(path).entries();
         ASSERT_EQ(kept.size(), AddressHistory::kMaxEntries);
         const qsizetype fromFile = kept.size() - appended.size();
         for (qsizetype i = 0; i < fromFile; ++i) {
             ASSERT_EQ(kept.at(i), historywriter::entryFor(
                                       static_cast<int>(kHugeLines - fromFile + 1 + i), false))
                 << i;
         }
         EXPECT_EQ(kept.mid(fromFile), appended);
     }},
    {"Garbage", [](const QString& path, QString* why) { return putFile(path, kGarbage, why); },
     nullptr, true, true,
     [](const QString& path, const QList<HistoryEntry>& appended) {
         // Kept as it was, the new lines after it on lines of their own.
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         QByteArray expected = kGarbage + '\n';
         for (const HistoryEntry& entry : appended) {
             expected += lineOf(entry);
         }
         EXPECT_EQ(file.readAll(), expected);
         EXPECT_EQ(FileAddressHistory(path).entries(), appended);
     }},
};

class HostileHistoryFileTest : public ::testing::TestWithParam<HostileFile> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("tarnwick/history.jsonl"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QString why;
        if (!GetParam().make(path, &why)) {
            GTEST_SKIP() << "cannot make it here: " << why.toStdString();
        }
        historyWarnings.clear();
        previousHandler = qInstallMessageHandler(recordHistoryWarnings);
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        // What the user would do, so that the folder can go; never through a link.
        struct stat status {};
        const QByteArray name = QFile::encodeName(path);
        if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
            ::chmod(name.constData(), 0600);
        }
    }

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    Run runHistoryCommand(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        // Nothing of the session: the command reads the file alone.
        for (const char* name :
             {"QT_LOGGING_RULES", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNWICK_PROGRAM), arguments);
        Run run;
        if (!process.waitForFinished(60000 * testsupport::timeoutScale())) {
            process.kill();
            process.waitForFinished();
            run.err = "did not finish";
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    QTemporaryDir dir;
    QString path;
    QtMessageHandler previousHandler = nullptr;
};

TEST_P(HostileHistoryFileTest, TheHistoryGoesOnWarnsOnceAndLosesNothing) {
    const HostileFile& hostile = GetParam();
    const QByteArray before = snapshot(path);
    const qint64 memoryBefore = peakMemoryKiB();

    FileAddressHistory history(path);
    const AddressHistory::Contents read = history.read();
    if (hostile.readable) {
        EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    } else {
        EXPECT_TRUE(read.error.contains(QLatin1String(hostile.warning)))
            << read.error.toStdString();
        EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();
        EXPECT_TRUE(read.entries.isEmpty());
    }
    // Several answers, as a lookup service gives them.
    QList<HistoryEntry> appended;
    for (int i = 0; i < 3; ++i) {
        HistoryEntry entry = historywriter::entryFor(kHugeLines + 1 + i, false);
        if (history.append(entry)) {
            appended.append(entry);
        }
        EXPECT_FALSE(history.append(entry)) << "the same address again is no change";
    }
    EXPECT_EQ(
        history.read().entries.size(),
        std::min<qsizetype>(read.entries.size() + appended.size(), AddressHistory::kMaxEntries));
    // Both bounds hold in memory too, whatever the file is (where resident memory tells).
    if (testsupport::kResidentMemoryIsMeaningful) {
        EXPECT_LT(peakMemoryKiB() - memoryBefore, 48 * 1024) << "KiB more at the peak";
    }

    if (hostile.warning) {
        ASSERT_EQ(historyWarnings.size(), 1) << historyWarnings.join(u'\n').toStdString();
        EXPECT_TRUE(historyWarnings.constFirst().contains(QLatin1String(hostile.warning)))
            << historyWarnings.constFirst().toStdString();
    } else {
        EXPECT_EQ(historyWarnings, QStringList());
    }
    if (hostile.keepsHistory) {
        EXPECT_EQ(appended.size(), 3);
        hostile.check(path, appended);
        return;
    }
    EXPECT_TRUE(appended.isEmpty());
    EXPECT_EQ(snapshot(path), before);
    // Clearing removes the history's own file only.
    EXPECT_FALSE(history.clear());
    EXPECT_EQ(snapshot(path), before);
    EXPECT_EQ(historyWarnings.size(), 2) << "one more, for the clearing";
}

TEST_P(HostileHistoryFileTest, TheHistoryCommandSaysWhatIsWrongInOneLine) {
    const HostileFile& hostile = GetParam();
    const QByteArray before = snapshot(path);
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--history")},
          QStringList{QStringLiteral("--history"), QStringLiteral("--json")}}) {
        const Run run = runHistoryCommand(arguments);
        const std::string said = run.err.toStdString();
        if (hostile.readable) {
            EXPECT_EQ(run.exitCode, 0) << said;
            EXPECT_EQ(run.err, QByteArray()) << said;
            if (arguments.contains(QStringLiteral("--json"))) {
                EXPECT_EQ(QJsonDocument::fromJson(run.out).array().size(),
                          FileAddressHistory(path).entries().size());
            }
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << said;
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_TRUE(run.err.startsWith("tarnwick: ")) << said;
        EXPECT_EQ(run.err.count('\n'), 1) << said;
        EXPECT_TRUE(run.err.endsWith('\n')) << said;
        EXPECT_TRUE(run.err.contains(hostile.warning)) << said;
    }
    EXPECT_EQ(snapshot(path), before) << "reading changed it";
}

INSTANTIATE_TEST_SUITE_P(AtThePath, HostileHistoryFileTest, ::testing::ValuesIn(kHostileFiles),
                         [](const ::testing::TestParamInfo<HostileFile>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
