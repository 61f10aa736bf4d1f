// SPDX-License-Identifier: GPL-3.0-or-later
// The window that copies an address once it has focus (offscreen platform).
#include "platform/linux/clipboard/AddressWindow.h"
#include "platform/linux/clipboard/AddressWindowPasteboard.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class AddressWindowTest : public ::testing::Test {
protected:
    void SetUp() override { clipboard()->setText(QStringLiteral("what was there")); }
    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }

    // Copies through the pasteboard and waits until its window has focus.
    AddressWindow* copy(const QString& address) {
        pasteboard.setText(address);
        AddressWindow* window = pasteboard.window();
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(testsupport::waitUntil([window] { return window->isActiveWindow(); }));
        }
        return window;
    }

    AddressWindowPasteboard pasteboard;
};

TEST_F(AddressWindowTest, ShowsTheAddressSelectedReadOnlyAndCopiesWithFocus) {
    AddressWindow* window = copy(QStringLiteral("192.0.2.10"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("192.0.2.10"));
    EXPECT_TRUE(window->addressField()->isReadOnly());
    EXPECT_EQ(window->addressField()->text(), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(window->addressField()->selectedText(), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(clipboard()->text(), QStringLiteral("192.0.2.10"));
}

TEST_F(AddressWindowTest, EscapeClosesAndTheNextCopyReusesTheWindow) {
    AddressWindow* window = copy(QStringLiteral("192.0.2.10"));
    ASSERT_NE(window, nullptr);
    // Sent to the focused line, as a key press would be; the line passes Escape on.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->addressField(), &escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(clipboard()->text(), QStringLiteral("192.0.2.10"));

    EXPECT_EQ(copy(QStringLiteral("198.51.100.4")), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("198.51.100.4"));
    EXPECT_EQ(window->addressField()->selectedText(), QStringLiteral("198.51.100.4"));
    EXPECT_EQ(clipboard()->text(), QStringLiteral("198.51.100.4"));
}

TEST_F(AddressWindowTest, FocusGoingElsewhereClosesIt) {
    AddressWindow* window = copy(QStringLiteral("192.0.2.10"));
    ASSERT_NE(window, nullptr);
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(testsupport::waitUntil([window] { return !window->isVisible(); }));
    // The copy stays on the clipboard.
    EXPECT_EQ(clipboard()->text(), QStringLiteral("192.0.2.10"));
}

}  // namespace
