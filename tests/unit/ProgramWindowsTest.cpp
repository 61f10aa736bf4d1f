// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences and history windows as the menu opens them, on fakes and real offscreen
// widgets: their titles, the program's icon, and the keys that close them.
#include "app/AppDelegate.h"
#include "history/HistoryWindow.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsKeys.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

namespace {

struct WindowCase {
    const char* name;
    const char* title;
    std::function<QWidget*(AppDelegate&)> open;
    // Where the keyboard is when the key is pressed.
    std::function<QWidget*(QWidget&)> focus;
};

QWidget* openPreferences(AppDelegate& delegate) {
    delegate.openPreferences();
    return delegate.preferences() ? delegate.preferences()->view() : nullptr;
}

QWidget* openHistory(AppDelegate& delegate) {
    delegate.openHistory();
    return delegate.history();
}

const WindowCase kWindows[] = {
    {"preferences on a checkbox", "Preferences", openPreferences,
     [](QWidget& window) {
         return window.findChild<QCheckBox*>(QStringLiteral("showIpAddressInMenuCheckbox"));
     }},
    // A text field takes most keys for itself; these still close the window.
    {"preferences in a list being written", "Preferences", openPreferences,
     [](QWidget& window) {
         return window.findChild<QPlainTextEdit*>(QStringLiteral("expectedCountriesEdit"));
     }},
    {"history on its table", "History", openHistory,
     [](QWidget& window) { return static_cast<HistoryWindow&>(window).table(); }},
};

class ProgramWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakes.addressHistory.stored = {HistoryEntry{}};
        fakes.addressHistory.stored[0].time = QDateTime::currentDateTimeUtc();
        fakes.addressHistory.stored[0].address = QStringLiteral("203.0.113.7");
        // The lists can be written in only while the warning is on.
        fakes.userDefaults.values = {{settingskeys::kWarnUnexpectedAddress, true}};
    }

    // Shown, active and with the keyboard where the case puts it; null when it cannot be.
    QWidget* openFocused(AppDelegate& delegate, const WindowCase& c) {
        QWidget* window = c.open(delegate);
        if (!window || !QTest::qWaitForWindowActive(window)) {
            return nullptr;
        }
        QWidget* focus = c.focus(*window);
        if (!focus) {
            return nullptr;
        }
        focus->setFocus();
        return focus->hasFocus() ? focus : nullptr;
    }

    FakePlatform fakes;
};

TEST_F(ProgramWindowsTest, EachIsTitledWithoutTheProgramsNameAndCarriesItsIcon) {
    const QImage expected =
        QImage(fakes.mainBundle.imageNamed(QStringLiteral("Icon")).files().value(32))
            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull());
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        AppDelegate delegate(fakes.platform());
        QWidget* window = c.open(delegate);
        ASSERT_NE(window, nullptr);
        // Qt adds the program's name once, as " — Tarnwick".
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.title));
        // The window's own icon, not one it would borrow from the application.
        EXPECT_TRUE(window->testAttribute(Qt::WA_SetWindowIcon));
        EXPECT_EQ(window->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
                  expected);
    }
}

TEST_F(ProgramWindowsTest, EscapeAndCtrlWCloseEachAndItOpensAgain) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier},
                {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const WindowCase& c : kWindows) {
        AppDelegate delegate(fakes.platform());
        for (const auto& key : keys) {
            SCOPED_TRACE(std::string(c.name) + ", " + key.name);
            QWidget* focus = openFocused(delegate, c);
            ASSERT_NE(focus, nullptr);
            QWidget* window = focus->window();
            QTest::keyClick(focus, key.key, key.modifiers);
            EXPECT_FALSE(window->isVisible());
        }
    }
}

// A key that closes nothing leaves the window as it was: W alone is typed into the list.
TEST_F(ProgramWindowsTest, OtherKeysLeaveTheWindowOpen) {
    AppDelegate delegate(fakes.platform());
    QWidget* focus = openFocused(delegate, kWindows[1]);
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, 'w');
    EXPECT_TRUE(focus->window()->isVisible());
    EXPECT_EQ(static_cast<QPlainTextEdit*>(focus)->toPlainText(), QStringLiteral("w"));
}

}  // namespace
