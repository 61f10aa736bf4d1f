// SPDX-License-Identifier: GPL-3.0-or-later
// Launch at login with real processes on a private session bus: the preferences' checkbox, the
// autostart entry, the real launcher, and the real main program (in a network namespace of its
// own, so that its address lookup goes nowhere).
#include "platform/linux/autostart/XdgAutostartLoginItems.h"
#include "platform/linux/session/BusWorkspace.h"
#include "preferences/PreferencesViewController.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/Commands.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

const QString kMainId = QStringLiteral("org.tarnwick.Tarnwick");
const QString kLauncherId = QStringLiteral("org.tarnwick.TarnwickLauncher");

class LoginItemsProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(testsupport::enterNewNetworkNamespace(&why)) << qPrintable(why);
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
        qputenv("TARNWICK_TEST_MAIN_LOG", QFile::encodeName(mainLog()));
        ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        makeBundle();
        fakes.mainBundle.path = bundle;
        autostart = home.filePath(QStringLiteral("config/autostart"));
    }

    void TearDown() override {
        // Whatever this test started, directly or through the launcher, is stopped by its PID.
        for (const QString& name : {kLauncherId, kMainId}) {
            const qint64 pid = ownerPid(name);
            if (pid > 1 && pid != QCoreApplication::applicationPid()) {
                ::kill(static_cast<pid_t>(pid), SIGTERM);
                if (!testsupport::waitUntil([&] { return ownerPid(name) == 0; })) {
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                }
            }
        }
    }

    QString mainLog() const { return home.filePath(QStringLiteral("main-starts.log")); }
    int mainStarts() const {
        QFile log(mainLog());
        return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count('\n')) : 0;
    }

    // A copy of the built bundles at a path with a space. The main executable is a script that
    // counts its starts, then runs the real program beside it.
    void makeBundle() {
        const QString built =
            qEnvironmentVariable("TARNWICK_BUILD_DIR") + QStringLiteral("/Tarnwick.app");
        bundle = home.filePath(QStringLiteral("My Apps/Tarnwick.app"));
        const QString launcher =
            QStringLiteral("/Contents/Library/LoginItems/TarnwickLauncher.app");
        ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/bin")));
        ASSERT_TRUE(QDir().mkpath(bundle + launcher + QStringLiteral("/Contents/bin")));
        const QStringList files = {
            QStringLiteral("/Contents/Info.plist"),
            QStringLiteral("/Contents/Resources/Icon.svg"),
            launcher + QStringLiteral("/Contents/Info.plist"),
            launcher + QStringLiteral("/Contents/bin/tarnwick-launcher"),
        };
        ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")));
        for (const QString& file : files) {
            ASSERT_TRUE(QFile::copy(built + file, bundle + file)) << qPrintable(built + file);
        }
        ASSERT_TRUE(QFile::copy(built + QStringLiteral("/Contents/bin/tarnwick"),
                                bundle + QStringLiteral("/Contents/bin/tarnwick-real")));
        QFile script(bundle + QStringLiteral("/Contents/bin/tarnwick"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\necho \"$$\" >> \"$TARNWICK_TEST_MAIN_LOG\"\n"
            "exec \"$(dirname \"$0\")/tarnwick-real\" \"$@\"\n");
        script.close();
        const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        ASSERT_TRUE(script.setPermissions(executable));
        ASSERT_TRUE(QFile::setPermissions(bundle + QStringLiteral("/Contents/bin/tarnwick-real"),
                                          executable));
        ASSERT_TRUE(QFile::setPermissions(
            bundle + launcher + QStringLiteral("/Contents/bin/tarnwick-launcher"), executable));
    }

    static qint64 ownerPid(const QString& name) {
        const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
        return pid.isValid() ? pid.value() : 0;
    }
    static bool waitForOwner(const QString& name) {
        return testsupport::waitUntil([&] { return ownerPid(name) != 0; },
                                      std::chrono::seconds(30));
    }
    static bool waitForNoOwner(const QString& name) {
        return testsupport::waitUntil([&] { return ownerPid(name) == 0; },
                                      std::chrono::seconds(30));
    }

    // What the main program's preferences window shows when it is first opened in a run.
    Qt::CheckState launchAtLoginAsRead(XdgAutostartLoginItems& loginItems,
                                       BusWorkspace& workspace) {
        Platform platform = fakes.platform();
        platform.workspace = &workspace;
        platform.loginItems = &loginItems;
        controller = std::make_unique<PreferencesViewController>(platform);
        controller->view();
        return controller->launchAtLoginCheckbox()->checkState();
    }

    QTemporaryDir home;
    testsupport::PrivateSessionBus bus;
    QString bundle;
    QString autostart;
    FakePlatform fakes;
    std::unique_ptr<PreferencesViewController> controller;
};

TEST_F(LoginItemsProcessTest, TurningLaunchAtLoginOnAndOffStartsAndStopsTheLauncher) {
    BusWorkspace workspace;
    XdgAutostartLoginItems loginItems(fakes.mainBundle, autostart);
    const QString entry = autostart + QStringLiteral("/org.tarnwick.TarnwickLauncher.desktop");
    ASSERT_EQ(launchAtLoginAsRead(loginItems, workspace), Qt::Unchecked);

    // On: the entry is written and the launcher starts; the main program is not running, so
    // the launcher opens it from the bundle four components above its own.
    controller->launchAtLoginCheckbox()->click();
    EXPECT_TRUE(QFile::exists(entry));
    ASSERT_TRUE(waitForOwner(kLauncherId));
    ASSERT_TRUE(waitForOwner(kMainId)) << "the launcher did not open the main program";
    EXPECT_EQ(mainStarts(), 1);
    const qint64 mainPid = ownerPid(kMainId);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(mainPid)).symLinkTarget(),
              bundle + QStringLiteral("/Contents/bin/tarnwick-real"));
    EXPECT_EQ(launchAtLoginAsRead(loginItems, workspace), Qt::Checked);

    // Off: the entry goes and the launcher ends; the main program keeps running.
    const qint64 launcherPid = ownerPid(kLauncherId);
    controller->launchAtLoginCheckbox()->click();
    EXPECT_FALSE(QFile::exists(entry));
    ASSERT_TRUE(waitForNoOwner(kLauncherId));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return ::kill(static_cast<pid_t>(launcherPid), 0) != 0;
    })) << "the launcher process is still there";
    EXPECT_EQ(ownerPid(kMainId), mainPid);
    EXPECT_EQ(launchAtLoginAsRead(loginItems, workspace), Qt::Unchecked);

    // On again: the main program runs, so the new launcher opens nothing.
    controller->launchAtLoginCheckbox()->click();
    ASSERT_TRUE(waitForOwner(kLauncherId));
    testsupport::serveEventsFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(mainStarts(), 1);
    EXPECT_EQ(ownerPid(kMainId), mainPid);
    EXPECT_EQ(launchAtLoginAsRead(loginItems, workspace), Qt::Checked);
}

TEST_F(LoginItemsProcessTest, ANewerLauncherTakesOverAndSigtermEndsItCleanly) {
    // This process stands in for a running main program.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(kMainId));
    const QString executable =
        bundle +
        QStringLiteral(
            "/Contents/Library/LoginItems/TarnwickLauncher.app/Contents/bin/tarnwick-launcher");

    QProcess first;
    first.start(executable, {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(testsupport::waitUntil([&] { return ownerPid(kLauncherId) == first.processId(); }));

    QProcess second;
    second.start(executable, {});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return ownerPid(kLauncherId) == second.processId(); }));
    ASSERT_TRUE(first.waitForFinished(30000 * testsupport::timeoutScale()));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(30000 * testsupport::timeoutScale()));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForNoOwner(kLauncherId));
    // The main program ran all along: neither launcher opened it.
    EXPECT_EQ(mainStarts(), 0);
}

}  // namespace
