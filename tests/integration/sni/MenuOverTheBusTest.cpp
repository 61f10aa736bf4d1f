// SPDX-License-Identifier: GPL-3.0-or-later
// The program's menu as a host sees it over a private session bus, with the real exporter and
// status item: answers to the lookup that an opening starts change only what changed, so the
// host's open menu keeps its items and the ids it clicks by.
#include "app/MainInterface.h"
#include "platform/linux/sni/SniStatusItem.h"
#include "platform/linux/statusitem/DesktopStatusItem.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Wait.h"

#include <QDBusArgument>
#include <QDBusVariant>

#include <iostream>

namespace {

using snitest::kItemInterface;
using snitest::kMenuInterface;

const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

const QByteArray kReply =
    R"({"ip":"203.0.113.7","city":"Leeds","country":"United Kingdom","organisation":"Example Networks"})";
const QByteArray kNewAddress =
    R"({"ip":"198.51.100.4","city":"Leeds","country":"United Kingdom","organisation":"Example Networks"})";

// Label → id of every item of the menu, in order.
QList<std::pair<QString, int>> idsByLabel(const DBusMenuLayoutItem& root) {
    QList<std::pair<QString, int>> ids;
    for (const DBusMenuLayoutItem& child : root.children) {
        ids.append({child.properties.value(QStringLiteral("label")).toString(), child.id});
    }
    return ids;
}

int idOf(const DBusMenuLayoutItem& root, const QString& label) {
    for (const auto& [itemLabel, id] : idsByLabel(root)) {
        if (itemLabel == label) {
            return id;
        }
    }
    return -1;
}

class MenuOverTheBusTest : public snitest::PrivateBusTest {
protected:
    void SetUp() override {
        snitest::PrivateBusTest::SetUp();
        fakes_.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                           QStringLiteral("192.0.2.10"), false,
                                           InterfaceKind::Ethernet}};
        Platform platform = fakes_.platform();
        platform.statusBar = &statusBar_;
        main_ =
            std::make_unique<MainInterface>(platform, QUrl(QStringLiteral("https://lookup.test/")));
        main_->load();
        auto* item = qobject_cast<DesktopStatusItem*>(main_->statusItemManager().statusItem());
        ASSERT_NE(item, nullptr);
        service_ = item->statusNotifierItem()->connection().baseService();
        ASSERT_FALSE(service_.isEmpty());
    }

    QDBusMessage menuCall(const QString& method, const QVariantList& arguments) {
        return host_->call(service_, kMenuPath, kMenuInterface, method, arguments);
    }
    // As a host opens its menu: AboutToShow, then the "opened" event.
    void open() {
        ASSERT_EQ(menuCall(QStringLiteral("AboutToShow"), {0}).type(), QDBusMessage::ReplyMessage);
        event(0, QStringLiteral("opened"));
    }
    void event(int id, const QString& name) {
        const QDBusMessage reply =
            menuCall(QStringLiteral("Event"), {id, name, QVariant::fromValue(QDBusVariant(0)), 0u});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // The lookup an opening started, answered.
    void answer(const QByteArray& body) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return fakes_.httpClient.pending.size() == 1; }));
        fakes_.httpClient.replyBody(body);
    }
    DBusMenuLayoutItem layout() { return host_->layout(service_); }

    FakePlatform fakes_;
    DesktopStatusBar statusBar_{QStringLiteral("org.tarnwick.Tarnwick")};
    std::unique_ptr<MainInterface> main_;
    QString service_;
};

TEST_F(MenuOverTheBusTest, AnswersWhileTheMenuIsOpenChangeOnlyWhatChanged) {
    ASSERT_TRUE(fakes_.lastMonitor);
    fakes_.lastMonitor->postChange();
    answer(kReply);
    ASSERT_TRUE(testsupport::waitUntil([&] { return idOf(layout(), "203.0.113.7") > 0; }));
    for (const QString& member :
         {QStringLiteral("LayoutUpdated"), QStringLiteral("ItemsPropertiesUpdated")}) {
        host_->listen(service_, kMenuPath, kMenuInterface, member);
    }
    host_->listen(service_, kItemPath, kItemInterface, QStringLiteral("NewToolTip"));
    // What went out for the first answer is gone before the host opens the menu.
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    host_->clearSignals();
    const QList<std::pair<QString, int>> before = idsByLabel(layout());
    const int addressId = idOf(layout(), "203.0.113.7");

    // The same answer again: nothing changes, nothing is sent.
    open();
    answer(kReply);
    testsupport::serveEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(host_->signalsNamed("LayoutUpdated").isEmpty());
    EXPECT_TRUE(host_->signalsNamed("ItemsPropertiesUpdated").isEmpty());
    EXPECT_TRUE(host_->signalsNamed("NewToolTip").isEmpty());
    EXPECT_EQ(idsByLabel(layout()), before);
    QStringList ids;
    for (const auto& [label, id] : before) {
        ids.append(QStringLiteral("%1=%2").arg(id).arg(label));
    }
    std::cout << "ids before and after the same answer: " << ids.join(u' ').toStdString()
              << std::endl;
    event(0, QStringLiteral("closed"));

    // A new address: the same line, relabelled; one new tooltip.
    open();
    answer(kNewAddress);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !host_->signalsNamed("ItemsPropertiesUpdated").isEmpty(); }));
    testsupport::serveEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(host_->signalsNamed("LayoutUpdated").isEmpty());
    const QList<QDBusMessage> updates = host_->signalsNamed("ItemsPropertiesUpdated");
    ASSERT_EQ(updates.size(), 1);
    DBusMenuItemList updated;
    updates.front().arguments().at(0).value<QDBusArgument>() >> updated;
    ASSERT_EQ(updated.size(), 1);
    EXPECT_EQ(updated.front().id, addressId);
    EXPECT_EQ(updated.front().properties,
              (QVariantMap{{QStringLiteral("label"), QStringLiteral("198.51.100.4")}}));
    EXPECT_EQ(host_->signalsNamed("NewToolTip").size(), 1);
    EXPECT_EQ(idOf(layout(), "198.51.100.4"), addressId);
    EXPECT_EQ(layout().children.size(), before.size());

    // The host clicks by the id it read before the answer: the address it now shows is copied.
    event(addressId, QStringLiteral("clicked"));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return fakes_.pasteboard.contents == QStringLiteral("198.51.100.4"); }));
}

}  // namespace
