// SPDX-License-Identifier: GPL-3.0-or-later
// The status item's menu and item calls by a real peer of another user, on a private bus that
// lets every user connect: refused as Refresh is, and nothing happens; the same user is served.
#include "platform/linux/sni/DBusMenuExporter.h"
#include "platform/linux/sni/SniStatusItem.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QMenu>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// What menu_caller.py sends, in order.
const QStringList kCalls = {
    QStringLiteral("Event"),    QStringLiteral("EventGroup"),        QStringLiteral("AboutToShow"),
    QStringLiteral("Event"),    QStringLiteral("AboutToShowGroup"),  QStringLiteral("Event"),
    QStringLiteral("Activate"), QStringLiteral("SecondaryActivate"), QStringLiteral("ContextMenu"),
    QStringLiteral("Scroll"),
};

QByteArray expectedOutput(uint uid, const QString& outcome) {
    QString text = QStringLiteral("uid %1\n").arg(uid);
    for (const QString& call : kCalls) {
        text += call + u' ' + outcome + u'\n';
    }
    return text.toUtf8();
}

TEST(OtherUserMenu, ClicksAndOpeningsAreDeniedAndDoNothingWhileTheSameUserIsServed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running a caller as another user needs root";
    }
    testsupport::PrivateSessionBus bus(testsupport::PrivateSessionBus::Callers::AnyUser);
    QString why;
    ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("item"));
    ASSERT_TRUE(connection.isConnected());

    QMenu menu;
    QAction* quit = menu.addAction(QStringLiteral("Quit Tarnwick"));
    int clicks = 0;
    int shows = 0;
    int hides = 0;
    QObject::connect(quit, &QAction::triggered, [&] { ++clicks; });
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shows; });
    QObject::connect(&menu, &QMenu::aboutToHide, [&] { ++hides; });
    {
        SniStatusItem item(QStringLiteral("org.tarnwick.Tarnwick"), connection);
        item.setMenu(&menu);
        const std::optional<int> quitId = item.exporter()->idOf(quit);
        ASSERT_TRUE(quitId);
        const QStringList arguments{bus.address(), connection.baseService(),
                                    QString::number(*quitId)};

        const testsupport::CommandResult other = testsupport::runPythonAs(
            QStringLiteral(TARNWICK_MENU_CALLER), arguments, testsupport::kOtherUid);
        EXPECT_EQ(other.exitCode, 0) << other.output.constData();
        EXPECT_EQ(other.output.toStdString(),
                  expectedOutput(testsupport::kOtherUid,
                                 QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"))
                      .toStdString());
        testsupport::serveEventsFor(300ms);  // time for a click that should not come
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(shows, 0);
        const DBusMenuExporter* exporter = item.exporter();
        ASSERT_NE(exporter, nullptr);
        EXPECT_FALSE(exporter->isOpen());

        const testsupport::CommandResult same =
            testsupport::runPythonAs(QStringLiteral(TARNWICK_MENU_CALLER), arguments, std::nullopt);
        EXPECT_EQ(same.exitCode, 0) << same.output.constData();
        EXPECT_EQ(same.output.toStdString(), expectedOutput(0, QStringLiteral("ok")).toStdString());
        // The Event's click and the EventGroup's; two openings, each closed.
        EXPECT_TRUE(testsupport::waitUntil([&] { return clicks == 2; })) << clicks;
        EXPECT_EQ(shows, 2);
        EXPECT_EQ(hides, 2);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("item"));
}

}  // namespace
