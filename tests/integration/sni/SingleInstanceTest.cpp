// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance claim on a private session bus, answered without blocking, and the status
// item that shows nothing before the answer and nothing at all in a second instance.
#include "platform/linux/session/SingleInstance.h"
#include "platform/linux/sni/SniStatusItem.h"
#include "platform/linux/statusitem/DesktopStatusItem.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Wait.h"

#include <QList>

namespace {

const QString kBundleIdentifier = QStringLiteral("org.tarnwick.Tarnwick");

class SingleInstanceTest : public snitest::PrivateBusTest {
protected:
    // The claim's one answer, from the event loop.
    std::optional<BusNameClaim> settle(SingleInstance& instance) {
        QList<BusNameClaim> settled;
        const QObject listening;
        QObject::connect(&instance, &SingleInstance::settled, &listening,
                         [&settled](BusNameClaim claim) { settled.append(claim); });
        instance.claim();
        // Asked, not waited for.
        EXPECT_FALSE(instance.result());
        if (!testsupport::waitUntil([&] { return instance.result().has_value(); })) {
            return std::nullopt;
        }
        testsupport::serveEventsFor(std::chrono::milliseconds(100));
        EXPECT_EQ(settled, QList<BusNameClaim>{*instance.result()});
        return instance.result();
    }
};

TEST_F(SingleInstanceTest, FirstOwnsSecondHearsTakenWithoutBusItRuns) {
    SingleInstance first(kBundleIdentifier, host_->bus());
    EXPECT_EQ(settle(first), BusNameClaim::Owned);
    EXPECT_TRUE(first.mayRun());

    SingleInstance second(kBundleIdentifier, QDBusConnection::sessionBus());
    EXPECT_EQ(settle(second), BusNameClaim::Taken);
    EXPECT_FALSE(second.mayRun());
    // Not queued behind the first: the name stays the first's, and stays unclaimed by the second.
    EXPECT_TRUE(host_->hasOwner(kBundleIdentifier));

    SingleInstance unconnected(kBundleIdentifier, QDBusConnection(QString()));
    EXPECT_EQ(settle(unconnected), BusNameClaim::NoBus);
    EXPECT_TRUE(unconnected.mayRun());
}

TEST_F(SingleInstanceTest, ItemRegistersOnlyOnceTheClaimIsOwned) {
    QString why;
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    SingleInstance instance(kBundleIdentifier);
    DesktopStatusItem item(kBundleIdentifier, &instance);
    item.setToolTip(QStringLiteral("203.0.113.7"));
    // Unanswered (here: not even asked), the item is nowhere, not on the bus either.
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(item.statusNotifierItem(), nullptr);
    EXPECT_EQ(item.backend(), DesktopStatusItem::Backend::None);
    EXPECT_TRUE(host_->registeredItems().isEmpty());

    instance.claim();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return item.statusNotifierItem() &&
               host_->registeredItems().contains(item.statusNotifierItem()->serviceName());
    }));
    // The item is on the connection that holds the program's name, and got what was set before.
    EXPECT_EQ(item.statusNotifierItem()->serviceName(),
              QDBusConnection::sessionBus().baseService());
    EXPECT_EQ(
        host_
            ->call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"),
                   {kBundleIdentifier})
            .arguments()
            .value(0)
            .toString(),
        QDBusConnection::sessionBus().baseService());
    EXPECT_EQ(item.statusNotifierItem()->toolTip().body, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(item.backend(), DesktopStatusItem::Backend::StatusNotifier);
}

TEST_F(SingleInstanceTest, SecondInstanceShowsNothing) {
    QString why;
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    SingleInstance running(kBundleIdentifier, host_->bus());
    ASSERT_EQ(settle(running), BusNameClaim::Owned);

    SingleInstance instance(kBundleIdentifier);
    DesktopStatusItem item(kBundleIdentifier, &instance);
    ASSERT_EQ(settle(instance), BusNameClaim::Taken);
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(item.statusNotifierItem(), nullptr);
    EXPECT_EQ(item.backend(), DesktopStatusItem::Backend::None);
    EXPECT_TRUE(host_->registeredItems().isEmpty());
    // Made after the answer, an item of this instance does not start either.
    DesktopStatusItem later(kBundleIdentifier, &instance);
    EXPECT_EQ(later.statusNotifierItem(), nullptr);
}

}  // namespace
