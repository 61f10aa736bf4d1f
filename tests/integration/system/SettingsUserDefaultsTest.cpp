#include "platform/linux/system/SettingsUserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class SettingsUserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    int casesWritten = 0;
    // QSettings caches what it parsed by path and modification time: each case that rewrites
    // the file within the same second gets a folder of its own.
    QString folder = QStringLiteral("tarnwick");
    QString path() const { return dir.filePath(folder + QStringLiteral("/tarnwick.conf")); }
    void writeFile(const QByteArray& bytes) {
        folder = QStringLiteral("tarnwick-%1").arg(++casesWritten);
        QDir(dir.path()).mkpath(folder);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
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
    EXPECT_FALSE(defaults.boolForKey("showIpAddress"));
    registerDefaults(defaults);
    EXPECT_FALSE(defaults.boolForKey("showIpAddress"));
    EXPECT_FALSE(defaults.boolForKey("displayNotifications"));
    EXPECT_FALSE(defaults.boolForKey("neverRegistered"));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SettingsUserDefaultsTest, AWrittenValueSurvivesARestartAndOutranksTheDefault) {
    {
        SettingsUserDefaults defaults(path());
        registerDefaults(defaults);
        defaults.setObject(true, "showIpAddress");
        // Stored at once, not at exit.
        EXPECT_TRUE(readFile(path()).contains("showIpAddress=true"));
    }
    SettingsUserDefaults restarted(path());
    registerDefaults(restarted);
    EXPECT_TRUE(restarted.boolForKey("showIpAddress"));
    EXPECT_FALSE(restarted.boolForKey("displayNotifications"));
    restarted.setObject(false, "showIpAddress");
    EXPECT_FALSE(SettingsUserDefaults(path()).boolForKey("showIpAddress"));
}

TEST_F(SettingsUserDefaultsTest, ValuesWrittenByHandReadAsTheUserMeantThem) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"TRUE", true}, {"yes", true},     {"1", true}, {"false", false},
        {"0", false},   {"no", false},  {"banana", false}, {"", false},
    };
    for (const auto& [text, expected] : cases) {
        writeFile(QByteArray("[General]\nshowIpAddress=") + text + "\n");
        SettingsUserDefaults defaults(path());
        EXPECT_EQ(defaults.boolForKey("showIpAddress"), expected) << text;
    }
}

TEST_F(SettingsUserDefaultsTest, AnUnreadableFileReadsAsDefaultsAndIsKept) {
    const QByteArray cases[] = {
        QByteArray("[General\nshowIpAddress=true\n"),
        QByteArray("showIpAddress\n"),
        QByteArray("\x00\x01\x02\xff\xfe junk", 10),
    };
    for (const QByteArray& broken : cases) {
        writeFile(broken);
        SettingsUserDefaults defaults(path());
        registerDefaults(defaults);
        EXPECT_FALSE(defaults.boolForKey("showIpAddress"));
        // The old bytes are kept where the user can find them; new writes go to a new file.
        ASSERT_FALSE(defaults.setAsidePath().isEmpty());
        EXPECT_EQ(readFile(defaults.setAsidePath()), broken);
        defaults.setObject(true, "displayNotifications");
        EXPECT_TRUE(SettingsUserDefaults(path()).boolForKey("displayNotifications"));
        QFile::remove(defaults.setAsidePath());
    }
}

}  // namespace
