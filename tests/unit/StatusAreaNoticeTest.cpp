// SPDX-License-Identifier: GPL-3.0-or-later
// The notice where the shell needs an extension to show the status item, on a fake shell and
// the time the test moves.
#include "settings/SettingsKeys.h"
#include "statusitem/StatusAreaNotice.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/FakeLookupTimer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;
using Extension = StatusAreaShell::Extension;

class StatusAreaNoticeTest : public ::testing::Test {
protected:
    // A notice as the program makes it at its start.
    std::unique_ptr<StatusAreaNotice> startNotice() {
        auto notice = std::make_unique<StatusAreaNotice>(
            shell, notifications, settings, std::make_unique<testsupport::FakeLookupTimer>(clock));
        notice->start();
        return notice;
    }
    const QList<FakeNotificationCenter::Request>& requests() const {
        return notifications.requests;
    }

    testsupport::FakeLookupClock clock;
    FakeStatusAreaShell shell;
    FakeNotificationCenter notifications;
    FakeUserDefaults settings;
};

struct ExtensionCase {
    const char* name;
    Extension extension;
    bool told;
    QString inBody;  // a part of the body that says what to do; empty where nothing is told
    bool enable;     // whether the notification has "Enable"
};

void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusAreaNoticeExtensionTest : public StatusAreaNoticeTest,
                                      public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(StatusAreaNoticeExtensionTest, AfterTheWaitTheUserIsToldWhatToDo) {
    shell.extension = GetParam().extension;
    const auto notice = startNotice();
    clock.advance(StatusAreaNotice::kWait - 1ms);
    EXPECT_EQ(shell.finds, 0) << "asked before the wait was over";
    EXPECT_TRUE(requests().isEmpty());

    clock.advance(1ms);
    EXPECT_EQ(shell.finds, 1);
    ASSERT_EQ(requests().size(), GetParam().told ? 1 : 0);
    // Nothing more however long it runs.
    clock.advance(StatusAreaNotice::kWait * 100);
    EXPECT_EQ(shell.finds, 1);
    EXPECT_EQ(requests().size(), GetParam().told ? 1 : 0);
    if (!GetParam().told) {
        return;
    }
    const NotificationContent& content = requests().first().content;
    EXPECT_EQ(content.title, QStringLiteral("Tarnwick is not in the top bar"));
    EXPECT_TRUE(content.body.startsWith(
        QStringLiteral("Tarnwick needs the AppIndicator extension to appear in the top bar. ")))
        << qPrintable(content.body);
    EXPECT_TRUE(content.body.contains(GetParam().inBody)) << qPrintable(content.body);
    ASSERT_EQ(content.action.has_value(), GetParam().enable);
    if (GetParam().enable) {
        EXPECT_EQ(content.action->key, QStringLiteral("enable"));
        EXPECT_EQ(content.action->label, QStringLiteral("Enable"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shells, StatusAreaNoticeExtensionTest,
    ::testing::Values(
        ExtensionCase{"Off", Extension::Off, true, QStringLiteral("installed but turned off"),
                      true},
        ExtensionCase{"Missing", Extension::Missing, true,
                      QStringLiteral("Install the package gnome-shell-extension-appindicator, "
                                     "then log out and in again."),
                      false},
        ExtensionCase{"Broken", Extension::Broken, true,
                      QStringLiteral("does not work with this version of GNOME Shell"), false},
        // On and still starting, or another desktop: nothing the user could do.
        ExtensionCase{"On", Extension::On, false, {}, false},
        ExtensionCase{"OtherDesktop", Extension::NotNeeded, false, {}, false}),
    [](const ::testing::TestParamInfo<ExtensionCase>& test) {
        return std::string(test.param.name);
    });

TEST_F(StatusAreaNoticeTest, AnAreaThatComesInTimeEndsTheWait) {
    shell.extension = Extension::Off;
    const auto notice = startNotice();
    clock.advance(StatusAreaNotice::kWait - 1ms);
    shell.appear();
    clock.advance(StatusAreaNotice::kWait * 10);
    EXPECT_EQ(shell.finds, 0);
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(StatusAreaNoticeTest, AnAreaThereFromTheStartIsNotWaitedFor) {
    shell.extension = Extension::Off;
    shell.present = true;
    const auto notice = startNotice();
    // Gone again later: the item went with it, and the desktop knows why.
    shell.present = false;
    clock.advance(StatusAreaNotice::kWait * 10);
    EXPECT_EQ(shell.finds, 0);
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(StatusAreaNoticeTest, EnableTurnsTheExtensionOnThroughTheShell) {
    shell.extension = Extension::Off;
    const auto notice = startNotice();
    clock.advance(StatusAreaNotice::kWait);
    ASSERT_EQ(requests().size(), 1);
    EXPECT_TRUE(
        notifications.invokeAction(requests().first().identifier, QStringLiteral("enable")));
    EXPECT_EQ(shell.enables, 1);
    EXPECT_TRUE(shell.present);
    EXPECT_EQ(requests().size(), 1) << "nothing more to say once it is on";
    EXPECT_TRUE(settings.writes.isEmpty()) << "enabling is no dismissal";
}

TEST_F(StatusAreaNoticeTest, AnEnableThatFailsIsSaid) {
    shell.extension = Extension::Off;
    shell.enableFails = true;
    const auto notice = startNotice();
    clock.advance(StatusAreaNotice::kWait);
    ASSERT_EQ(requests().size(), 1);
    notifications.invokeAction(requests().first().identifier, QStringLiteral("enable"));
    EXPECT_EQ(shell.enables, 1);
    ASSERT_EQ(requests().size(), 2);
    EXPECT_EQ(requests()[1].content.title,
              QStringLiteral("The AppIndicator extension could not be turned on"));
    EXPECT_EQ(requests()[1].content.body,
              QStringLiteral("Turn it on in the Extensions application."));
    EXPECT_FALSE(requests()[1].content.action.has_value());
}

TEST_F(StatusAreaNoticeTest, ADismissalIsRememberedAcrossStarts) {
    shell.extension = Extension::Missing;
    {
        const auto notice = startNotice();
        clock.advance(StatusAreaNotice::kWait);
        ASSERT_EQ(requests().size(), 1);
        ASSERT_TRUE(notifications.dismiss(requests().first().identifier));
    }
    EXPECT_EQ(settings.values.value(settingskeys::kStatusAreaNoticeDismissed), QVariant(true));

    // The next start, with the same settings.
    const auto next = startNotice();
    clock.advance(StatusAreaNotice::kWait * 10);
    EXPECT_EQ(requests().size(), 1);
    EXPECT_EQ(shell.finds, 1) << "the shell was asked again";
}

TEST_F(StatusAreaNoticeTest, ANoticeNotDismissedIsToldAgainAtTheNextStart) {
    shell.extension = Extension::Missing;
    {
        const auto notice = startNotice();
        notice->start();  // a second start in the same run tells nothing more
        clock.advance(StatusAreaNotice::kWait * 3);
        ASSERT_EQ(requests().size(), 1);
    }
    const auto next = startNotice();
    clock.advance(StatusAreaNotice::kWait);
    EXPECT_EQ(requests().size(), 2);
    EXPECT_TRUE(settings.writes.isEmpty());
}

// The shell's answer may come after the area did, or after the notice went.
TEST_F(StatusAreaNoticeTest, AnAnswerAfterTheAreaCameTellsNothing) {
    shell.extension = Extension::Off;
    const auto notice = startNotice();
    shell.present = true;  // a watcher came, its signal not yet read
    clock.advance(StatusAreaNotice::kWait);
    EXPECT_TRUE(requests().isEmpty());
}

}  // namespace
