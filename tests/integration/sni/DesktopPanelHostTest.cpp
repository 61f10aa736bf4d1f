// SPDX-License-Identifier: GPL-3.0-or-later
// The panel as a private session bus tells it: the program that owns the StatusNotifierWatcher,
// else the session's desktop.
#include "platform/linux/sni/DesktopPanelHost.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

namespace {

class DesktopPanelHostTest : public snitest::PrivateBusTest {
protected:
    void TearDown() override {
        watcher_.stop();
        qunsetenv("XDG_CURRENT_DESKTOP");
        PrivateBusTest::TearDown();
    }

    snitest::Watcher watcher_;
};

TEST_F(DesktopPanelHostTest, TheWatchersProgramTellsThePanelWhateverTheDesktopSays) {
    const struct {
        const char* watcherProgram;  // empty: Debian's own watcher, no panel's program
        PanelHost::Kind kind;
    } cases[] = {
        {"kded6", PanelHost::Kind::Plasma},
        {"lxqt-panel", PanelHost::Kind::Lxqt},
        {"gnome-shell", PanelHost::Kind::Other},
        {"", PanelHost::Kind::Other},
    };
    // A session that calls itself KDE does not make another program's panel Plasma's.
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watcherProgram);
        QString why;
        ASSERT_TRUE(watcher_.start(*host_, &why, QString::fromLatin1(c.watcherProgram)))
            << why.toStdString();
        EXPECT_EQ(DesktopPanelHost(host_->bus()).kind(), c.kind);
        watcher_.stop();
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return !host_->hasOwner(snitest::kWatcherService); }));
    }
}

TEST_F(DesktopPanelHostTest, WithoutAWatcherTheDesktopTells) {
    for (const auto& [desktop, kind] :
         {std::pair{"LXQt", PanelHost::Kind::Lxqt}, std::pair{"KDE", PanelHost::Kind::Plasma},
          std::pair{"XFCE", PanelHost::Kind::Other}}) {
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        EXPECT_EQ(DesktopPanelHost(host_->bus()).kind(), kind) << desktop;
    }
    // No bus at all: the desktop still tells.
    qputenv("XDG_CURRENT_DESKTOP", "LXQt");
    EXPECT_EQ(DesktopPanelHost(QDBusConnection(QStringLiteral("none"))).kind(),
              PanelHost::Kind::Lxqt);
}

}  // namespace
