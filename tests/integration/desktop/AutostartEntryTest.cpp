// SPDX-License-Identifier: GPL-3.0-or-later
// The autostart entry for bundles at hostile paths: written whole, valid, and run by a desktop
// session as exactly the launcher's executable.
#include "platform/linux/autostart/DesktopEntryExec.h"
#include "platform/linux/autostart/XdgAutostartLoginItems.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString kLauncherId = QStringLiteral("org.tarnwick.TarnwickLauncher");

class AutostartEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        autostart = root.filePath(QStringLiteral("config/autostart"));
        marker = root.filePath(QStringLiteral("marker"));
        qputenv("TARNWICK_TEST_MARKER", QFile::encodeName(marker));
    }

    // A main bundle under a directory of that name, with a launcher that writes the path it was
    // started as into the marker file.
    QString makeBundle(const QString& directory) {
        const QString bundle = root.path() + u'/' + directory + QStringLiteral("/Tarnwick.app");
        const QString launcher =
            bundle + QStringLiteral("/Contents/Library/LoginItems/TarnwickLauncher.app");
        EXPECT_TRUE(QDir().mkpath(launcher + QStringLiteral("/Contents/bin")));
        const QString plist = qEnvironmentVariable("TARNWICK_BUILD_DIR") +
                              QStringLiteral(
                                  "/Tarnwick.app/Contents/Library/LoginItems/"
                                  "TarnwickLauncher.app/Contents/Info.plist");
        EXPECT_TRUE(QFile::copy(plist, launcher + QStringLiteral("/Contents/Info.plist")));
        QFile script(launcher + QStringLiteral("/Contents/bin/tarnwick-launcher"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s' \"$0\" > \"$TARNWICK_TEST_MARKER\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return bundle;
    }

    // Waits for the launcher script to report the path it was started as.
    QString startedAs() {
        testsupport::waitUntil([this] { return QFile::exists(marker); }, std::chrono::seconds(20));
        QString path;
        // Written by a separate process: read once it is complete.
        testsupport::waitUntil([&] {
            QFile file(marker);
            if (!file.open(QIODevice::ReadOnly)) {
                return false;
            }
            path = QFile::decodeName(file.readAll());
            return !path.isEmpty();
        });
        QFile::remove(marker);
        return path;
    }

    QString execLine(const QString& entry) {
        QFile file(entry);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("Exec=")) {
                return QString::fromUtf8(line.mid(5));
            }
        }
        return {};
    }

    QTemporaryDir root;
    QString autostart;
    QString marker;
    FakeBundle mainBundle;
    // Nothing here is stopped, so no bus is needed.
    QDBusConnection noBus{QStringLiteral("tarnwick-test-no-bus")};
};

TEST_F(AutostartEntryTest, HostilePathsGiveAValidEntryThatRunsExactlyTheLauncher) {
    const QStringList directories = {
        QStringLiteral("My Apps"),
        QStringLiteral("quote\"d"),
        QStringLiteral("it's"),
        QStringLiteral("$HOME"),
        QStringLiteral("`touch pwned`"),
        QStringLiteral("$(touch pwned)"),
        QStringLiteral("back\\slash"),
        QStringLiteral("trailing\\"),
        QStringLiteral("100%"),
        QStringLiteral("%f %U %%"),
        QStringLiteral("tab\there"),
        QStringLiteral("new\nline"),
        QStringLiteral("semi;colon&amp|pipe"),
        QStringLiteral("glob*?#[x]"),
        QStringLiteral("paren(s) <angle> ~tilde"),
        QStringLiteral("x=y"),
        QStringLiteral("Tärnwick 日本語 😀"),
        QStringLiteral("-dash"),
        QStringLiteral(" leading space"),
    };
    for (const QString& directory : directories) {
        SCOPED_TRACE(directory.toStdString());
        mainBundle.path = makeBundle(directory);
        const QString executable =
            mainBundle.path +
            QStringLiteral(
                "/Contents/Library/LoginItems/TarnwickLauncher.app/Contents/bin/tarnwick-launcher");
        XdgAutostartLoginItems loginItems(mainBundle, autostart, noBus);
        const QString entry = loginItems.entryPath(kLauncherId);
        EXPECT_EQ(entry, autostart + QStringLiteral("/org.tarnwick.TarnwickLauncher.desktop"));

        ASSERT_TRUE(loginItems.setEnabled(kLauncherId, true));
        // Started at once, as at login.
        EXPECT_EQ(startedAs(), executable);
        // Written through a temporary file: nothing else is left beside it.
        EXPECT_EQ(QDir(autostart).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("org.tarnwick.TarnwickLauncher.desktop")});

        const testsupport::CommandResult validation =
            testsupport::runCommand(QStringLiteral("desktop-file-validate"), {entry});
        EXPECT_EQ(validation.exitCode, 0) << validation.output.constData();
        EXPECT_TRUE(validation.output.isEmpty()) << validation.output.constData();

        const std::optional<QStringList> command = desktopexec::parseExecValue(execLine(entry));
        ASSERT_TRUE(command);
        EXPECT_EQ(*command, XdgAutostartLoginItems::launchCommand(executable));
        if (!executable.contains(u'%')) {
            EXPECT_EQ(*command, QStringList{executable});
        }

        // A desktop session's own reader (GLib's, as GNOME, Xfce and others use) runs it.
        const testsupport::CommandResult launch =
            testsupport::runCommand(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
        EXPECT_EQ(launch.exitCode, 0) << launch.output.constData();
        EXPECT_EQ(startedAs(), executable);
    }
    // Nothing in any path was run as a command.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(AutostartEntryTest, EntryIsAHiddenApplicationThatStartsAtLogin) {
    mainBundle.path = makeBundle(QStringLiteral("plain"));
    XdgAutostartLoginItems loginItems(mainBundle, autostart, noBus);
    ASSERT_TRUE(loginItems.setEnabled(kLauncherId, true));
    startedAs();
    QSettings entry(loginItems.entryPath(kLauncherId), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("NoDisplay")).toString(), QStringLiteral("true"));
    EXPECT_FALSE(entry.contains(QStringLiteral("Hidden")));
    EXPECT_EQ(entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString(),
              QStringLiteral("true"));
}

TEST_F(AutostartEntryTest, EnablingReplacesAnEntryTheUserTurnedOffAndDisablingRemovesIt) {
    mainBundle.path = makeBundle(QStringLiteral("plain"));
    XdgAutostartLoginItems loginItems(mainBundle, autostart, noBus);
    ASSERT_TRUE(QDir().mkpath(autostart));
    QFile old(loginItems.entryPath(kLauncherId));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nType=Application\nName=Old\nExec=/old\nHidden=true\n");
    old.close();

    ASSERT_TRUE(loginItems.setEnabled(kLauncherId, true));
    startedAs();
    EXPECT_FALSE(execLine(loginItems.entryPath(kLauncherId)).contains(QLatin1String("/old")));
    QSettings entry(loginItems.entryPath(kLauncherId), QSettings::IniFormat);
    EXPECT_FALSE(entry.contains(QStringLiteral("Desktop Entry/Hidden")));

    loginItems.setEnabled(kLauncherId, false);
    EXPECT_FALSE(QFile::exists(loginItems.entryPath(kLauncherId)));
}

TEST_F(AutostartEntryTest, NothingIsWrittenWithoutAMatchingLoginItemOrForABadIdentifier) {
    mainBundle.path = makeBundle(QStringLiteral("plain"));
    XdgAutostartLoginItems loginItems(mainBundle, autostart, noBus);
    const QString refused[] = {
        QStringLiteral("org.tarnwick.tarnwicklauncher"),  // no bundle has it: case counts
        QStringLiteral("org.tarnwick.Tarnwick"),
        QStringLiteral("../../evil"),
        QStringLiteral("org/tarnwick"),
        QStringLiteral("nodots"),
        QString(),
    };
    for (const QString& identifier : refused) {
        EXPECT_FALSE(loginItems.setEnabled(identifier, true)) << qPrintable(identifier);
    }
    EXPECT_FALSE(QDir(autostart).exists() && !QDir(autostart).isEmpty());
    EXPECT_FALSE(QFile::exists(marker));

    mainBundle.path = root.filePath(QStringLiteral("nowhere/Tarnwick.app"));
    EXPECT_FALSE(
        XdgAutostartLoginItems(mainBundle, autostart, noBus).setEnabled(kLauncherId, true));
}

}  // namespace
