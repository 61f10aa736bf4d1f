// SPDX-License-Identifier: GPL-3.0-or-later
// The login launcher's one procedure, on a fake workspace and bundle.
#include "launcher/AppDelegate.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

namespace {

using tarnwicklauncher::AppDelegate;

const QString kLauncherBundle = QStringLiteral(
    "/usr/lib/tarnwick/Tarnwick.app/Contents/Library/LoginItems/TarnwickLauncher.app");

RunningApplication app(const char* identifier) {
    return RunningApplication{QString::fromUtf8(identifier)};
}

class LauncherAppDelegateTest : public ::testing::Test {
protected:
    LauncherAppDelegateTest() { ownBundle.path = kLauncherBundle; }

    FakeWorkspace workspace;
    FakeBundle ownBundle;
};

TEST_F(LauncherAppDelegateTest, TheMainIdentifierIsTheLaunchersWithoutItsSuffix) {
    EXPECT_EQ(tarnwicklauncher::mainApplicationBundleIdentifier,
              QStringLiteral("org.tarnwick.Tarnwick"));
}

TEST_F(LauncherAppDelegateTest, OpensTheMainBundleUnlessAnApplicationWithExactlyItsIdentifierRuns) {
    const struct {
        const char* what;
        QList<RunningApplication> running;
        bool opens;
    } cases[] = {
        {"nothing runs", {}, true},
        {"only applications without identifiers", {{std::nullopt}, {std::nullopt}}, true},
        {"identifier differs in case",
         {app("org.tarnwick.tarnwick"), app("ORG.TARNWICK.TARNWICK")},
         true},
        {"only the launcher", {app("org.tarnwick.TarnwickLauncher")}, true},
        {"a prefix of the identifier", {app("org.tarnwick.Tarnwic")}, true},
        {"the main application", {{std::nullopt}, app("org.tarnwick.Tarnwick")}, false},
        {"the main application first", {app("org.tarnwick.Tarnwick"), {std::nullopt}}, false},
    };
    for (const auto& c : cases) {
        workspace.running = c.running;
        workspace.opened.clear();
        AppDelegate delegate(workspace, ownBundle);
        delegate.start();
        EXPECT_EQ(
            workspace.opened,
            c.opens ? QStringList{QStringLiteral("/usr/lib/tarnwick/Tarnwick.app")} : QStringList{})
            << c.what;
    }
}

TEST_F(LauncherAppDelegateTest, TheMainBundleLiesFourComponentsAboveTheLaunchersOwn) {
    const struct {
        QString launcher;
        QString main;
    } cases[] = {
        {kLauncherBundle, QStringLiteral("/usr/lib/tarnwick/Tarnwick.app")},
        {kLauncherBundle + u'/', QStringLiteral("/usr/lib/tarnwick/Tarnwick.app")},
        {QStringLiteral("/opt/my apps/Tärnwick \"x\".app/Contents/Library/LoginItems/L.app"),
         QStringLiteral("/opt/my apps/Tärnwick \"x\".app")},
        // Whatever lies there is opened; nothing checks that it is the main application.
        {QStringLiteral("/a/b/c/d/e"), QStringLiteral("/a")},
        {QStringLiteral("/b/c/d/e"), QStringLiteral("/")},
    };
    for (const auto& c : cases) {
        ownBundle.path = c.launcher;
        EXPECT_EQ(AppDelegate(workspace, ownBundle).mainApplicationBundlePath(), c.main)
            << qPrintable(c.launcher);
    }
}

}  // namespace
