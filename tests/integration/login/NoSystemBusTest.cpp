// SPDX-License-Identifier: GPL-3.0-or-later
// Without a system bus (its address names a socket that does not exist): nothing is reported,
// nothing is printed but one line of a debug category that is off by default, and the
// controller works as before. A process of its own: QtDBus keeps its first system bus.
#include "platform/linux/login/LogindSystemSleep.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/MainShapedMenu.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

struct Logged {
    QString category;
    QString message;
};
QList<Logged>* logged = nullptr;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (logged) {
        logged->append({QString::fromLatin1(context.category), message});
    }
}

TEST(NoSystemBusTest, NothingIsReportedOrPrintedAndTheControllerWorks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            (QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"))).toUtf8());
    QList<Logged> messages;
    logged = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    auto sleep = std::make_unique<LogindSystemSleep>();
    EXPECT_FALSE(sleep->isListening());
    EXPECT_TRUE(messages.isEmpty()) << "printed: " << qPrintable(messages.value(0).message);

    // Asked for, the one line says why.
    QLoggingCategory::setFilterRules(QStringLiteral("tarnwick.sleep.debug=true"));
    LogindSystemSleep asked;
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).category, QStringLiteral("tarnwick.sleep"));
    messages.clear();

    FakePlatform fakes;
    fakes.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                      QStringLiteral("192.0.2.10"), false,
                                      InterfaceKind::Ethernet}};
    Platform platform = fakes.platform();
    platform.systemSleep = sleep.get();
    std::unique_ptr<QMenu> menu = testsupport::mainShapedMenu();
    StatusItemManager manager(platform, QUrl(QStringLiteral("https://lookup.test/")));
    manager.setMenu(menu.get());
    manager.start();
    fakes.lastMonitor->postChange();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    fakes.httpClient.replyBody(R"({"ip":"203.0.113.7"})");
    EXPECT_EQ(manager.externalAddress(), QStringLiteral("203.0.113.7"));
    EXPECT_TRUE(testsupport::itemTitles(manager.localAddressItems())
                    .join(QLatin1Char(' '))
                    .contains(QStringLiteral("192.0.2.10")));

    qInstallMessageHandler(previous);
    logged = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << "printed: " << qPrintable(messages.value(0).message);
}

}  // namespace
