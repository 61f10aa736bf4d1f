// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/SettingsUserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

}  // namespace
