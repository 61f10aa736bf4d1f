// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/SettingsUserDefaults.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// Runs SettingsUserDefaults against real files in a temporary folder and checks both the values it
// returns and the bytes that reach the disk. The tests find the file through path(), which follows
// the folder member, so writeFile() also decides where later path() calls point. A restart is
// played by building another SettingsUserDefaults on the same path. Registered defaults live in
// the object, not in the file, so a test that needs them registers them again on the new object.
class SettingsUserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Raised before use, so the first written file goes to tarnwick-1 and the next to tarnwick-2.
    // Tests that do not call writeFile() stay in tarnwick.
    int casesWritten = 0;
    // QSettings caches what it parsed by path and modification time: each case that rewrites
    // the file within the same second gets a folder of its own.
    QString folder = QStringLiteral("tarnwick");
    QString path() const { return dir.filePath(folder + QStringLiteral("/tarnwick.conf")); }
    // Call this before building the SettingsUserDefaults that is to read the bytes, since it
    // changes what path() returns. The file is closed on return, so a reader built afterwards
    // finds the bytes complete.
    void writeFile(const QByteArray& bytes) {
        folder = QStringLiteral("tarnwick-%1").arg(++casesWritten);
        QDir(dir.path()).mkpath(folder);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray readFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void registerDefaults(UserDefaults& defaults) {
        defaults.registerDefaults({{"showIpAddress", false}, {"displayNotifications", false}});
    }
};

TEST_F(SettingsUserDefaultsTest, FirstRunReadsFalseAndStoresNothing) {
    SettingsUserDefaults defaults(path());
    EXPECT_FALSE(defaults.boolValue("showIpAddress"));
    registerDefaults(defaults);
    EXPECT_FALSE(defaults.boolValue("showIpAddress"));
    EXPECT_FALSE(defaults.boolValue("displayNotifications"));
    EXPECT_FALSE(defaults.boolValue("neverRegistered"));
    // Building the object, registering defaults and reading values must not create the file; only
    // a stored value may.
    EXPECT_FALSE(QFile::exists(path()));
}

// Whoever shows a setting's effect follows valueChanged: once per real change, after the value
// is stored, and not for registered defaults.
TEST_F(SettingsUserDefaultsTest, AChangedValueIsSignalledOnceAfterItIsStored) {
    SettingsUserDefaults defaults(path());
    QStringList seen;
    QObject::connect(&defaults, &UserDefaults::valueChanged, [&](const QString& key) {
        // The lambda runs inside setValue(), so reading the file here shows what was on disk at
        // the moment of the signal.
        const bool storedTrue = readFile(path()).contains(key.toUtf8() + "=true");
        seen.append(key + QLatin1Char('=') + QString::number(int(storedTrue)));
    });
    registerDefaults(defaults);
    defaults.setValue("showIpAddress", false);  // the registered default: no change
    defaults.setValue("showIpAddress", true);
    defaults.setValue("showIpAddress", true);
    defaults.setValue("displayNotifications", true);
    defaults.setValue("showIpAddress", false);
    // Five calls give three entries: the first sets what the default already says and the third
    // repeats the second. The last one reads 0 because the file no longer holds "=true".
    EXPECT_EQ(seen, (QStringList{"showIpAddress=1", "displayNotifications=1", "showIpAddress=0"}));
}

TEST_F(SettingsUserDefaultsTest, AWrittenValueSurvivesARestartAndOutranksTheDefault) {
    {
        SettingsUserDefaults defaults(path());
        registerDefaults(defaults);
        defaults.setValue("showIpAddress", true);
        // Stored at once, not at exit.
        EXPECT_TRUE(readFile(path()).contains("showIpAddress=true"));
    }
    // The first object is gone by now, so the value can only come from the file.
    SettingsUserDefaults restarted(path());
    registerDefaults(restarted);
    EXPECT_TRUE(restarted.boolValue("showIpAddress"));
    EXPECT_FALSE(restarted.boolValue("displayNotifications"));
    restarted.setValue("showIpAddress", false);
    EXPECT_FALSE(SettingsUserDefaults(path()).boolValue("showIpAddress"));
}

TEST_F(SettingsUserDefaultsTest, ValuesWrittenByHandReadAsTheUserMeantThem) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"TRUE", true}, {"yes", true},     {"1", true}, {"false", false},
        {"0", false},   {"no", false},  {"banana", false}, {"", false},
    };
    for (const auto& [text, expected] : cases) {
        writeFile(QByteArray("[General]\nshowIpAddress=") + text + "\n");
        SettingsUserDefaults defaults(path());
        EXPECT_EQ(defaults.boolValue("showIpAddress"), expected) << text;
    }
}

TEST_F(SettingsUserDefaultsTest, AnUnreadableFileReadsAsDefaultsAndIsKept) {
    // The last case needs its length, 10, spelled out: it starts with a zero byte, and without a
    // length QByteArray would stop there and be empty.
    const QByteArray cases[] = {
        QByteArray("[General\nshowIpAddress=true\n"),
        QByteArray("showIpAddress\n"),
        QByteArray("\x00\x01\x02\xff\xfe junk", 10),
    };
    for (const QByteArray& broken : cases) {
        writeFile(broken);
        SettingsUserDefaults defaults(path());
        registerDefaults(defaults);
        EXPECT_FALSE(defaults.boolValue("showIpAddress"));
        // The old bytes are kept where the user can find them; new writes go to a new file.
        ASSERT_FALSE(defaults.setAsidePath().isEmpty());
        EXPECT_EQ(readFile(defaults.setAsidePath()), broken);
        defaults.setValue("displayNotifications", true);
        EXPECT_TRUE(SettingsUserDefaults(path()).boolValue("displayNotifications"));
        QFile::remove(defaults.setAsidePath());
    }
}

// What one run of the settings store saw. It runs in a child process with a deadline and a
// memory limit, so that a store that blocks on a pipe or reads a device without end fails its
// case instead of holding up or taking down the tests.
struct StoreRun {
    QString failure;  // empty when the child reported
    bool showIpAddress = false;
    bool changeReadBack = false;  // displayNotifications, set to true during the run
    bool inMemory = false;
    QString setAside;
    QStringList warnings;  // in the tarnwick.settings category
};

QStringList* childWarnings = nullptr;

void collectSettingsWarnings(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (childWarnings && qstrcmp(context.category, "tarnwick.settings") == 0) {
        childWarnings->append(text);
    }
}

// Starts the store on path, reads a setting, runs betweenReadAndChange, changes a setting and
// reads it back.
StoreRun runStore(const QString& path, const std::function<void()>& betweenReadAndChange = {}) {
    StoreRun run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.failure = QStringLiteral("no pipe");
        return run;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        run.failure = QStringLiteral("no fork");
        return run;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (testsupport::kResidentMemoryIsMeaningful) {
            // Far above what the store needs, far below what reading a device without end takes.
            const rlimit limit{rlim_t(2) << 30, rlim_t(2) << 30};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        QStringList warnings;
        childWarnings = &warnings;
        qInstallMessageHandler(collectSettingsWarnings);
        QByteArray report;
        {
            SettingsUserDefaults defaults(path);
            defaults.registerDefaults({{"showIpAddress", false}, {"displayNotifications", false}});
            const bool showIpAddress = defaults.boolValue("showIpAddress");
            if (betweenReadAndChange) {
                betweenReadAndChange();
            }
            defaults.setValue("displayNotifications", true);
            QDataStream stream(&report, QIODevice::WriteOnly);
            stream << showIpAddress << defaults.boolValue("displayNotifications")
                   << defaults.keepsChangesInMemory() << defaults.setAsidePath() << warnings;
        }
        qsizetype written = 0;
        while (written < report.size()) {
            const ssize_t n =
                ::write(pipeEnds[1], report.constData() + written, size_t(report.size() - written));
            if (n <= 0) {
                ::_exit(2);
            }
            written += n;
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray report;
    QDeadlineTimer deadline(std::chrono::seconds(20) * testsupport::timeoutScale());
    bool ended = false;
    while (!ended && !deadline.hasExpired()) {
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (::poll(&readable, 1, int(deadline.remainingTime())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            report.append(buffer, n);
        } else {
            ended = n == 0 || errno != EINTR;
        }
    }
    ::close(pipeEnds[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ended) {
        run.failure = QStringLiteral("did not finish in time");
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.failure = WIFSIGNALED(status)
                          ? QStringLiteral("died of signal %1").arg(WTERMSIG(status))
                          : QStringLiteral("ended with %1").arg(WEXITSTATUS(status));
    } else {
        QDataStream stream(report);
        stream >> run.showIpAddress >> run.changeReadBack >> run.inMemory >> run.setAside >>
            run.warnings;
    }
    return run;
}

std::string namesIn(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QLatin1Char(' '))
        .toStdString();
}

// The entry itself, not what a link leads to.
struct stat statusOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        status = {};
    }
    return status;
}

// Everything in the folder that is not a file (pipes, links, directories), by name, inode and
// type: none may be replaced or removed.
std::string notFilesIn(const QString& folder) {
    std::string found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
        const struct stat status = statusOf(folder + QLatin1Char('/') + name);
        if (!S_ISREG(status.st_mode)) {
            found += QStringLiteral("%1 %2 %3\n")
                         .arg(name)
                         .arg(status.st_ino)
                         .arg(status.st_mode, 0, 8)
                         .toStdString();
        }
    }
    return found;
}

enum class Outcome {
    Read,            // read and written as usual
    LeftAlone,       // left where it is, untouched; changes last for the run only
    ReadNotWritten,  // read; changes last for the run only
    MovedAside,      // kept under another name; changes go to a new file
};

struct HostileCase {
    const char* name;
    // Puts the thing at the path.
    std::function<void(const QString& path)> make;
    bool showIpAddress;
    Outcome outcome;
    const char* warning;  // the one warning's telling part; nullptr for none
};

const QByteArray kStored = QByteArrayLiteral("[General]\nshowIpAddress=true\n");

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The readable file of exactly the largest size read.
QByteArray fileAtTheCap() {
    QByteArray bytes = kStored;
    const QByteArray comment = QByteArrayLiteral("; padding\n");
    while (bytes.size() + comment.size() <= SettingsUserDefaults::kMaxFileBytes) {
        bytes += comment;
    }
    bytes += QByteArray(SettingsUserDefaults::kMaxFileBytes - bytes.size() - 1, ';') + '\n';
    return bytes;
}

// What testers put at the settings file's path. Nothing of it may block the program, fill its
// memory, or be lost.
TEST_F(SettingsUserDefaultsTest, WhateverIsAtThePathComesUpPromptlyAndNothingStoredIsLost) {
    const HostileCase cases[] = {
        {"named pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(qPrintable(path), 0600), 0); },
         false, Outcome::LeftAlone, "is a named pipe, not a file"},
        {"link to /dev/zero",
         [](const QString& path) { ASSERT_EQ(::symlink("/dev/zero", qPrintable(path)), 0); }, false,
         Outcome::LeftAlone, "is a character device, not a file"},
        {"directory",
         [](const QString& path) {
             ASSERT_TRUE(QDir().mkpath(path));
             writeBytes(path + QStringLiteral("/mine"), kStored);
         },
         false, Outcome::LeftAlone, "is a directory, not a file"},
        {"named pipe as its lock",
         [](const QString& path) {
             writeBytes(path, kStored);
             ASSERT_EQ(::mkfifo(qPrintable(path + QStringLiteral(".lock")), 0600), 0);
         },
         true, Outcome::ReadNotWritten, "lock"},
        {"named pipe as its write note",
         [](const QString& path) {
             writeBytes(path, kStored);
             ASSERT_EQ(::mkfifo(qPrintable(path + QStringLiteral(".tarnwick-write")), 0600), 0);
         },
         true, Outcome::Read, nullptr},
        {"read-only file",
         [](const QString& path) {
             writeBytes(path, kStored);
             ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
         },
         true, Outcome::ReadNotWritten, "is read-only"},
        // A 500 MB value, as testers stored; sparse, so that the test writes next to nothing.
        {"huge file",
         [](const QString& path) {
             writeBytes(path, kStored + "note=");
             ASSERT_EQ(::truncate(qPrintable(path), 500'000'000), 0);
         },
         false, Outcome::MovedAside, "is larger than 1024 KiB"},
        {"garbage",
         [](const QString& path) { writeBytes(path, QByteArray("\x00\x01\xff junk", 9)); }, false,
         Outcome::MovedAside, "could not be read"},
        {"file at the cap", [](const QString& path) { writeBytes(path, fileAtTheCap()); }, true,
         Outcome::Read, nullptr},
    };
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        folder = QStringLiteral("tarnwick-%1").arg(++casesWritten);
        ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        const QString target = path();
        hostile.make(target);
        const QString parent = QFileInfo(target).path();
        const std::string namesBefore = namesIn(parent);
        const std::string notFilesBefore = notFilesIn(parent);
        const struct stat before = statusOf(target);
        const QByteArray bytesBefore =
            S_ISREG(before.st_mode) && before.st_size < (1 << 20) ? readFile(target) : QByteArray();

        const StoreRun run = runStore(target);
        if (!run.failure.isEmpty()) {
            ADD_FAILURE() << run.failure.toStdString();
            continue;
        }
        EXPECT_EQ(run.showIpAddress, hostile.showIpAddress);
        // A change always holds for the run, stored or not.
        EXPECT_TRUE(run.changeReadBack);
        if (hostile.warning) {
            EXPECT_EQ(run.warnings.size(), 1) << run.warnings.join('\n').toStdString();
            EXPECT_TRUE(run.warnings.join('\n').contains(QLatin1String(hostile.warning)))
                << run.warnings.join('\n').toStdString();
        } else {
            EXPECT_TRUE(run.warnings.isEmpty()) << run.warnings.join('\n').toStdString();
        }

        const struct stat after = statusOf(target);
        EXPECT_EQ(notFilesIn(parent), notFilesBefore);
        switch (hostile.outcome) {
            case Outcome::Read:
                EXPECT_FALSE(run.inMemory);
                EXPECT_TRUE(run.setAside.isEmpty());
                EXPECT_TRUE(readFile(target).contains("displayNotifications=true"));
                EXPECT_TRUE(readFile(target).contains("showIpAddress=true"));
                break;
            case Outcome::LeftAlone:
            case Outcome::ReadNotWritten:
                // The same thing at the path, unchanged, and nothing written beside it.
                EXPECT_TRUE(run.inMemory);
                EXPECT_TRUE(run.setAside.isEmpty());
                EXPECT_EQ(namesIn(parent), namesBefore);
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_mode, before.st_mode);
                EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
                if (S_ISREG(before.st_mode)) {
                    EXPECT_EQ(readFile(target), bytesBefore);
                }
                if (S_ISDIR(before.st_mode)) {
                    EXPECT_EQ(readFile(target + QStringLiteral("/mine")), kStored);
                }
                break;
            case Outcome::MovedAside: {
                EXPECT_FALSE(run.inMemory);
                EXPECT_FALSE(run.setAside.isEmpty());
                // The very file, renamed; the change went to a new one.
                const struct stat aside = statusOf(run.setAside);
                EXPECT_EQ(aside.st_ino, before.st_ino);
                EXPECT_EQ(aside.st_size, before.st_size);
                EXPECT_NE(after.st_ino, before.st_ino);
                EXPECT_TRUE(readFile(target).contains("displayNotifications=true"));
                EXPECT_FALSE(readFile(target).contains("showIpAddress"));
                break;
            }
        }
    }
}

// The file may be replaced while the program runs: QSettings would read it again before it
// writes a change.
TEST_F(SettingsUserDefaultsTest, APipePutInPlaceOfTheFileWhileRunningIsLeftAlone) {
    writeFile(kStored);
    const QString target = path();
    const StoreRun run = runStore(target, [&] {
        QFile::remove(target);
        ::mkfifo(qPrintable(target), 0600);
    });
    ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
    EXPECT_TRUE(run.showIpAddress);
    EXPECT_TRUE(run.changeReadBack);
    EXPECT_TRUE(run.inMemory);
    ASSERT_EQ(run.warnings.size(), 1) << run.warnings.join('\n').toStdString();
    EXPECT_TRUE(run.warnings.first().contains(QLatin1String("is a named pipe, not a file")));
    EXPECT_TRUE(S_ISFIFO(statusOf(target).st_mode));
    EXPECT_EQ(namesIn(QFileInfo(target).path()), "tarnwick.conf");
}

}  // namespace
