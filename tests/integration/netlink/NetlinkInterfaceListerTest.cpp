// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "statusitem/StatusItemManager.h"
#include "tests/support/Commands.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using testsupport::runChecked;

QList<std::pair<QString, QString>> ipv4Pairs(const QList<InterfaceAddress>& records) {
    QList<std::pair<QString, QString>> pairs;
    for (const InterfaceAddress& record : records) {
        if (record.family == AddressFamily::IPv4 && !record.loopback) {
            pairs.append({record.name, record.address.value_or(QStringLiteral("<none>"))});
        }
    }
    return pairs;
}

class InterfaceListerInNamespace : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        QString why;
        if (!testsupport::enterNewNetworkNamespace(&why)) {
            GTEST_SKIP() << "needs a network namespace of its own: " << qPrintable(why);
        }
        // This kernel has no dummy links: a veth pair stands in for a wired interface.
        runChecked("ip", {"link", "add", "tw0", "type", "veth", "peer", "name", "tw1"});
        runChecked("ip", {"addr", "add", "192.0.2.10/24", "dev", "tw0"});
        runChecked("ip", {"addr", "add", "198.51.100.4/24", "dev", "tw0"});
        runChecked("ip", {"-6", "addr", "add", "2001:db8::10/64", "dev", "tw0", "nodad"});
        runChecked("ip", {"link", "set", "tw0", "up"});
        // With its peer up it has a carrier: a live wired link.
        runChecked("ip", {"link", "set", "tw1", "up"});
        ASSERT_TRUE(testsupport::waitForOperationallyUp(QStringLiteral("tw0"), true));
        StatusItemManagerFixture::SetUp();
    }
    NetlinkInterfaceLister lister;
};

TEST_F(InterfaceListerInNamespace, ListsTheKernelsAddressesInOrder) {
    const QList<InterfaceAddress> records = lister.listInterfaceAddresses();
    EXPECT_EQ(ipv4Pairs(records),
              (QList<std::pair<QString, QString>>{{"tw0", "192.0.2.10"}, {"tw0", "198.51.100.4"}}));
    bool sawLoopback = false;
    bool sawIPv6 = false;
    for (const InterfaceAddress& record : records) {
        if (record.name == QLatin1String("lo")) {
            sawLoopback = true;
            EXPECT_TRUE(record.loopback);
        }
        if (record.family == AddressFamily::IPv6 &&
            record.address == QStringLiteral("2001:db8::10")) {
            sawIPv6 = true;
            EXPECT_EQ(record.name, QStringLiteral("tw0"));
        }
        if (record.name == QLatin1String("tw0")) {
            EXPECT_EQ(record.kind, InterfaceKind::Virtual);
            EXPECT_TRUE(record.up);
        }
    }
    EXPECT_TRUE(sawLoopback);
    EXPECT_TRUE(sawIPv6);
}

TEST_F(InterfaceListerInNamespace, TheSectionShowsExactlyThoseAddresses) {
    Platform platform = fakes.platform();
    platform.interfaceLister = &lister;
    StatusItemManager real(platform, QUrl());
    real.setMenu(menu.get());
    real.updateLocalAddresses();
    EXPECT_EQ(menuTitles().mid(1, 4), (QStringList{"192.0.2.10", "~Interface Name: tw0#",
                                                   "198.51.100.4", "~Interface Name: tw0#"}));
    EXPECT_EQ(real.localAddressItems().size(), 4);
}

TEST_F(InterfaceListerInNamespace, AnInterfaceThatIsDownStillShowsItsAddress) {
    // Never set up.
    runChecked("ip", {"link", "add", "br-nocarrier", "type", "bridge"});
    runChecked("ip", {"addr", "add", "10.254.0.1/24", "dev", "br-nocarrier"});
    const auto downOf = [this](const QString& name) {
        std::optional<bool> up;
        for (const InterfaceAddress& record : lister.listInterfaceAddresses()) {
            if (record.name == name && record.family == AddressFamily::IPv4) {
                up = record.up;
            }
        }
        return up ? std::optional(!*up) : std::nullopt;
    };
    const auto pairs = ipv4Pairs(lister.listInterfaceAddresses());
    EXPECT_TRUE(pairs.contains(std::pair<QString, QString>{"br-nocarrier", "10.254.0.1"}));
    EXPECT_EQ(interfaceKind(defaultSysfsNetRoot(), QStringLiteral("br-nocarrier")),
              InterfaceKind::Virtual);
    EXPECT_EQ(downOf("br-nocarrier"), std::optional(true));
    // The wired link loses its carrier when its peer goes.
    EXPECT_EQ(downOf("tw0"), std::optional(false));
    runChecked("ip", {"link", "set", "tw1", "down"});
    ASSERT_TRUE(testsupport::waitForOperationallyUp(QStringLiteral("tw0"), false));
    EXPECT_EQ(downOf("tw0"), std::optional(true));

    Platform platform = fakes.platform();
    platform.interfaceLister = &lister;
    StatusItemManager real(platform, QUrl());
    real.setMenu(menu.get());
    real.updateLocalAddresses();
    EXPECT_EQ(menuTitles().mid(1, 6),
              (QStringList{"192.0.2.10 (down)", "~Interface Name: tw0#", "198.51.100.4 (down)",
                           "~Interface Name: tw0#", "10.254.0.1 (down)",
                           "~Interface Name: br-nocarrier#"}));
    EXPECT_EQ(menuops::representedObject(*real.localAddressItems().at(4)),
              QStringLiteral("10.254.0.1"));
}

TEST_F(InterfaceListerInNamespace, OnlyLoopbackGivesNotConnected) {
    runChecked("ip", {"link", "del", "tw0"});
    Platform platform = fakes.platform();
    platform.interfaceLister = &lister;
    StatusItemManager real(platform, QUrl());
    real.setMenu(menu.get());
    real.updateLocalAddresses();
    EXPECT_EQ(menuTitles().at(1), QStringLiteral("Not Connected#"));
}

}  // namespace
