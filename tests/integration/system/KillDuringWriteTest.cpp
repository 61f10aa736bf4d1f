// SPDX-License-Identifier: GPL-3.0-or-later
// Files the program writes, with the writer killed (SIGKILL) at random moments: what is left on
// disk is always the old or the new content, never a torn or empty file, and killed writes
// leave no temporary files piling up beside it.
#include "platform/linux/autostart/XdgAutostartLoginItems.h"
#include "platform/linux/system/PlistBundle.h"
#include "platform/linux/system/SaveFileLeftovers.h"
#include "platform/linux/system/SettingsUserDefaults.h"
#include "tests/integration/system/WriteLoop.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <functional>
#include <iostream>

namespace {

// TARNWICK_KILLS runs more (or fewer) kills.
int killCount() {
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("TARNWICK_KILLS", &ok);
    return ok && kills > 0 ? kills : 200;
}

const QString kLauncherId = QStringLiteral("org.tarnwick.TarnwickLauncher");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Tally {
    int tried = 0;
    int broken = 0;
    int midWrite = 0;  // kills that found the writer with its temporary file open
    int mostStrays = 0;
    int emptyLocks = 0;  // kills between creating QSettings' lock file and filling it in
};

class KillDuringWriteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Whether the process has its temporary file open right now: QSaveFile's unnamed one
    // ("#<inode> (deleted)") or a named one beside the file.
    static bool writing(qint64 pid, const QString& folder, const QString& file) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System)) {
            const QString target = fd.symLinkTarget();
            if (target.startsWith(folder + QStringLiteral("/#")) ||
                (target.startsWith(file + u'.') && !target.endsWith(QLatin1String(".lock")))) {
                return true;
            }
        }
        return false;
    }

    // Runs the helper until its first write is done, lets it write on for a random while, and
    // kills it; then check() judges the folder. Repeated killCount() times.
    Tally killRepeatedly(const QStringList& arguments, const QString& folder, const QString& file,
                         const std::function<void(Tally&)>& check) {
        Tally tally;
        const int kills = killCount();
        for (int i = 0; i < kills; ++i) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QStringLiteral(TARNWICK_WRITE_LOOP), arguments);
            const bool ready = testsupport::waitUntil(
                [&] {
                    writer.waitForReadyRead(5);
                    return writer.canReadLine() || writer.state() == QProcess::NotRunning;
                },
                std::chrono::seconds(20));
            if (!ready || writer.readLine().trimmed() != "ready") {
                ADD_FAILURE() << "the writer did not start writing (run " << i << ")";
                return tally;
            }
            QThread::usleep(QRandomGenerator::global()->bounded(20000));
            tally.midWrite += writing(writer.processId(), folder, file) ? 1 : 0;
            ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
            writer.waitForFinished(10000);
            ++tally.tried;
            check(tally);
        }
        return tally;
    }

    // Files in the folder other than the expected ones. A leftover whose random suffix is six
    // small letters is kept on purpose (it may be a user's "backup"), so it is not counted.
    // Files beside the expected ones, but for the note a killed write leaves until the next
    // one reads it.
    QStringList strays(const QString& folder, const QStringList& expected) const {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : expected) {
            names.removeAll(name);
        }
        names.removeIf(
            [](const QString& name) { return name.endsWith(QLatin1String(".tarnwick-write")); });
        return names;
    }

    QTemporaryDir dir;
};

TEST_F(KillDuringWriteTest, SettingsFileIsAlwaysTheOldOrTheNewOne) {
    const QString folder = dir.filePath(QStringLiteral("tarnwick"));
    const QString path = folder + QStringLiteral("/tarnwick.conf");

    // The two files, as the program writes them.
    QByteArray images[2];
    {
        const QString reference = dir.filePath(QStringLiteral("reference/tarnwick.conf"));
        SettingsUserDefaults defaults(reference);
        const QVariantMap fixed = writeloop::fixedValues();
        for (auto it = fixed.cbegin(); it != fixed.cend(); ++it) {
            defaults.setValue(it.key(), it.value());
        }
        for (int which : {0, 1}) {
            defaults.setValue(writeloop::kBulkKey, writeloop::bulkValue(which));
            images[which] = readAll(reference);
        }
    }
    ASSERT_GT(images[0].size(), 15000);
    ASSERT_NE(images[0].size(), images[1].size());

    // A killed write may leave QSettings' lock file (stale, taken over later); anything else
    // left is a stray.
    const QStringList expected = {QStringLiteral("tarnwick.conf"),
                                  QStringLiteral("tarnwick.conf.lock")};
    const Tally tally =
        killRepeatedly({QStringLiteral("settings"), path}, folder, path, [&](Tally& t) {
            const QByteArray bytes = readAll(path);
            const QStringList left = strays(folder, expected);
            // Qt takes a lock file without content for stale once it is 30 s old; until then
            // every write waits. The time is made to pass.
            QFile lock(path + QStringLiteral(".lock"));
            if (lock.exists() && lock.size() == 0 && lock.open(QIODevice::ReadWrite)) {
                ++t.emptyLocks;
                lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-31),
                                 QFileDevice::FileModificationTime);
            }
            t.mostStrays = std::max(t.mostStrays, static_cast<int>(left.size()));
            // Read back by the program's own reader, which also sets aside a file it cannot
            // read.
            const SettingsUserDefaults reader(path);
            const QString bulk = reader.value(writeloop::kBulkKey).toString();
            bool intact = (bytes == images[0] || bytes == images[1]) &&
                          reader.setAsidePath().isEmpty() &&
                          (bulk == writeloop::bulkValue(0) || bulk == writeloop::bulkValue(1));
            const QVariantMap fixed = writeloop::fixedValues();
            for (auto it = fixed.cbegin(); it != fixed.cend(); ++it) {
                intact = intact && reader.boolValue(it.key()) == it.value().toBool();
            }
            if (!intact) {
                ++t.broken;
                ADD_FAILURE() << "kill " << t.tried << " left " << bytes.size()
                              << " bytes: " << bytes.left(200).toStdString();
            }
            EXPECT_LE(left.size(), 1)
                << "kill " << t.tried << ": " << left.join(u' ').toStdString();
        });
    std::cout << "settings: " << tally.tried << " kills, " << tally.broken << " broken, "
              << tally.midWrite << " during a write, at most " << tally.mostStrays
              << " stray files, " << tally.emptyLocks << " empty lock files" << std::endl;
    EXPECT_EQ(tally.tried, killCount());
    EXPECT_EQ(tally.broken, 0);
}

// A bundle at a long path whose login item is a program that does nothing.
QString makeBundle(const QString& base, const QString& name) {
    // Some 1.5 KB of path: a longer entry, and two entries that differ early and late.
    const QString bundle = base + u'/' + QStringList(12, name.repeated(20)).join(u'/') +
                           QStringLiteral("/Tarnwick.app");
    const QString item = bundle + QStringLiteral("/Contents/Library/LoginItems/Launcher.app");
    QDir().mkpath(item + QStringLiteral("/Contents/bin"));
    QFile plist(item + QStringLiteral("/Contents/Info.plist"));
    if (!plist.open(QIODevice::WriteOnly)) {
        return {};
    }
    plist.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>CFBundleExecutable</key><string>launcher</string>\n"
        "<key>CFBundleIdentifier</key><string>org.tarnwick.TarnwickLauncher</string>\n"
        "</dict>\n</plist>\n");
    plist.close();
    // /bin/true itself: started at every write, it reads nothing and ends at once.
    if (!QFile::link(QStringLiteral("/bin/true"),
                     item + QStringLiteral("/Contents/bin/launcher"))) {
        return {};
    }
    return bundle;
}

TEST_F(KillDuringWriteTest, AutostartEntryIsAlwaysTheOldOrTheNewOne) {
    const QString bundles[] = {makeBundle(dir.path(), QStringLiteral("first-")),
                               makeBundle(dir.path(), QStringLiteral("second-"))};
    const QString autostart = dir.filePath(QStringLiteral("config/autostart"));
    const QString path = autostart + u'/' + kLauncherId + QStringLiteral(".desktop");
    QByteArray images[2];
    for (int which : {0, 1}) {
        ASSERT_FALSE(bundles[which].isEmpty());
        const std::optional<QByteArray> text = XdgAutostartLoginItems::entryText(
            bundles[which] +
            QStringLiteral("/Contents/Library/LoginItems/Launcher.app/Contents/bin/launcher"));
        ASSERT_TRUE(text);
        images[which] = *text;
    }
    ASSERT_NE(images[0], images[1]);

    const Tally tally = killRepeatedly(
        {QStringLiteral("autostart"), autostart, bundles[0], bundles[1]}, autostart, path,
        [&](Tally& t) {
            const QByteArray bytes = readAll(path);
            const QStringList left = strays(autostart, {kLauncherId + QStringLiteral(".desktop")});
            t.mostStrays = std::max(t.mostStrays, static_cast<int>(left.size()));
            if (bytes != images[0] && bytes != images[1]) {
                ++t.broken;
                ADD_FAILURE() << "kill " << t.tried << " left " << bytes.size()
                              << " bytes: " << bytes.left(200).toStdString();
            }
            EXPECT_LE(left.size(), 1)
                << "kill " << t.tried << ": " << left.join(u' ').toStdString();
        });
    std::cout << "autostart entry: " << tally.tried << " kills, " << tally.broken << " broken, "
              << tally.midWrite << " during a write, at most " << tally.mostStrays << " stray files"
              << std::endl;
    EXPECT_EQ(tally.tried, killCount());
    EXPECT_EQ(tally.broken, 0);
}

// What a killed write left beside each file goes at the writer's next start (settings) or write
// (autostart entry): the files named like QSaveFile's temporary files that were not there when
// that write began and were written while it ran. Everything else stays, the user's own copies
// with such names included. Without the note of a killed write, nothing goes.
TEST_F(KillDuringWriteTest, LeftoversOfKilledWritesGoAndNothingElse) {
    const QString bundle = makeBundle(dir.path(), QStringLiteral("b"));
    ASSERT_FALSE(bundle.isEmpty());
    const QString entry = kLauncherId + QStringLiteral(".desktop");
    struct Case {
        const char* name;
        QString folder;
        QString file;
        bool killedWrite;
        QStringList before;  // there when the killed write began
        QStringList during;  // written while it ran
        QStringList later;   // made by someone a good while after it
        QStringList removed;
    };
    const QString conf = QStringLiteral("tarnwick.conf");
    const QList<Case> cases = {
        {"settings",
         dir.filePath(QStringLiteral("settings")),
         conf,
         true,
         {conf, conf + QStringLiteral(".Backup"), conf + QStringLiteral(".AB12cd"),
          conf + QStringLiteral(".bak"), conf + QStringLiteral(".unreadable-20240101T000000")},
         {conf + QStringLiteral(".tlmNQh"), conf + QStringLiteral(".backup"),
          QStringLiteral("other.conf.tlmNQh"), conf + QStringLiteral(".tlmNQhx")},
         {conf + QStringLiteral(".Mine12")},
         {conf + QStringLiteral(".tlmNQh"), conf + QStringLiteral(".backup")}},
        {"settings without a killed write",
         dir.filePath(QStringLiteral("settings-calm")),
         conf,
         false,
         {conf, conf + QStringLiteral(".Backup")},
         {conf + QStringLiteral(".tlmNQh")},
         {},
         {}},
        {"autostart entry",
         dir.filePath(QStringLiteral("autostart")),
         entry,
         true,
         {entry + QStringLiteral(".Backup"), QStringLiteral("other.desktop")},
         {entry + QStringLiteral(".DYlJHV"), QStringLiteral("other.desktop.DYlJHV")},
         {entry + QStringLiteral(".Mine12")},
         {entry + QStringLiteral(".DYlJHV")}},
    };
    const auto plant = [](const QString& path, const QDateTime& time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(path.endsWith(QLatin1String("/tarnwick.conf"))
                       ? "[General]\nshowIpAddress=true\n"
                       : "x=1\n");
        // Written out first, or closing the file would make the time now again.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(c.folder));
        const QString path = c.folder + u'/' + c.file;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString& name : c.before) {
            // Within the time of the write: only the note says they were there before.
            plant(c.folder + u'/' + name, now.addSecs(-1));
        }
        if (c.killedWrite) {
            // The note as the write left it when it was killed.
            const QString notePath = path + QStringLiteral(".tarnwick-write");
            {
                const SaveFileWriteNote note(path);
                ASSERT_TRUE(QFile::copy(notePath, notePath + QStringLiteral(".kept")));
            }
            ASSERT_FALSE(QFile::exists(notePath)) << "a write that ends takes its note away";
            ASSERT_TRUE(QFile::rename(notePath + QStringLiteral(".kept"), notePath));
        }
        for (const QString& name : c.during) {
            plant(c.folder + u'/' + name, now.addSecs(1));
        }
        for (const QString& name : c.later) {
            plant(c.folder + u'/' + name, now.addSecs(600));
        }

        if (c.file == conf) {
            const SettingsUserDefaults defaults(path);
        } else {
            const PlistBundle mainBundle(bundle);
            XdgAutostartLoginItems items(mainBundle, c.folder,
                                         QDBusConnection(QStringLiteral("none")));
            EXPECT_TRUE(items.setEnabled(kLauncherId, true));
        }

        QStringList expected = c.before + c.during + c.later;
        expected.append(c.file);
        expected.removeDuplicates();
        for (const QString& name : c.removed) {
            expected.removeAll(name);
        }
        expected.sort();
        QStringList left = QDir(c.folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(c.file + QStringLiteral(".lock"));
        left.sort();
        EXPECT_EQ(left.join(u' ').toStdString(), expected.join(u' ').toStdString());
    }
}

}  // namespace
