// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/GetifaddrsInterfaceLister.h"
#include "platform/linux/system/Inet6AddressTable.h"
#include "statusitem/StatusItemManager.h"
#include "tests/support/Commands.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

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
    GetifaddrsInterfaceLister lister;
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

// /proc/net/if_inet6 as the kernel writes it, and lines it would never write.
TEST(Inet6AddressTable, ReadsScopeAndFlagsAndPassesOverWhatItCannotRead) {
    const QByteArray text =
        "20010db8000000000000000000000001 03 40 00 80     eth0\n"  // global, permanent
        "fe800000000000000000000000000001 03 40 20 80     eth0\n"  // link
        "00000000000000000000000000000001 01 80 10 80       lo\n"  // host
        "fec00000000000000000000000000001 03 40 40 80     eth0\n"  // site
        "20010db8000000000000000000000002 03 40 00 a1     eth0\n"  // temporary, deprecated
        "20010db8000000000000000000000003 03 40 00 c0     eth0\n"  // tentative
        "20010db8000000000000000000000004 03 40 00 c8     eth0\n"  // detection failed
        "20010db8000000000000000000000005 0a 40 00 80 wlan0\n"     // another link
        "20010db8000000000000000000000001 03 40 00 a0     eth1\n"  // same address elsewhere
        "20010db800000000000000000000000 03 40 00 20     eth2\n"   // 31 digits
        "20010db80000000000000000000000zz 03 40 00 20     eth2\n"  // not hex
        "20010db8000000000000000000000006 03 40 00 -20    eth2\n"  // signed
        "20010db8000000000000000000000006 03 40 00 120    eth2\n"  // flags past a byte
        "20010db8000000000000000000000006 03 40 00 20\n"           // no name
        "20010db8000000000000000000000006 03 40 00 20 eth2 extra\n"
        "\n";
    const auto key = [](const char* hex, const char* name) {
        return std::pair{QByteArray::fromHex(hex), QString::fromLatin1(name)};
    };
    using Facts = Inet6AddressFacts;
    const Inet6AddressTable expected{
        {key("20010db8000000000000000000000001", "eth0"), Facts{true, false, false, false}},
        {key("fe800000000000000000000000000001", "eth0"), Facts{false, false, false, false}},
        {key("00000000000000000000000000000001", "lo"), Facts{false, false, false, false}},
        {key("fec00000000000000000000000000001", "eth0"), Facts{false, false, false, false}},
        {key("20010db8000000000000000000000002", "eth0"), Facts{true, true, true, false}},
        {key("20010db8000000000000000000000003", "eth0"), Facts{true, false, false, true}},
        {key("20010db8000000000000000000000004", "eth0"), Facts{true, false, false, true}},
        {key("20010db8000000000000000000000005", "wlan0"), Facts{true, false, false, false}},
        {key("20010db8000000000000000000000001", "eth1"), Facts{true, false, true, false}},
    };
    // Compared in order: inlined into the assertion, QHash's operator== gives GCC's
    // -Wnull-dereference a false report inside Qt's header.
    const auto ordered = [](const Inet6AddressTable& table) {
        std::map<Inet6AddressTable::key_type, Facts> entries;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            entries.emplace(it.key(), it.value());
        }
        return entries;
    };
    EXPECT_EQ(ordered(parseInet6AddressTable(text)), ordered(expected));
    EXPECT_TRUE(parseInet6AddressTable("garbage\n\0\xff").isEmpty());
}

// The kinds as sysfs tells them, on a fixture tree shaped like /sys/class/net.
TEST(InterfaceKindFromSysfs, ReadsWhatTheSystemSays) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    auto make = [&](const QString& name, const QMap<QString, QByteArray>& files,
                    const QStringList& dirs = {}) {
        QDir(root.path()).mkpath(name);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(root.filePath(name + QLatin1Char('/') + it.key()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        for (const QString& dir : dirs) {
            QDir(root.path()).mkpath(name + QLatin1Char('/') + dir);
        }
    };
    make("enp3s0", {{"type", "1\n"}, {"uevent", "INTERFACE=enp3s0\nIFINDEX=2\n"}}, {"device"});
    make("wlp2s0", {{"type", "1\n"}}, {"device", "wireless"});
    make("wlan1", {{"type", "1\n"}}, {"device", "phy80211"});
    make("wg0", {{"type", "65534\n"}, {"uevent", "DEVTYPE=wireguard\nINTERFACE=wg0\n"}});
    make("tun0", {{"type", "65534\n"}, {"tun_flags", "0x1001\n"}});
    make("tap0", {{"type", "1\n"}, {"tun_flags", "0x1002\n"}});
    make("ppp0", {{"type", "512\n"}});
    make("br0", {{"type", "1\n"}, {"uevent", "DEVTYPE=bridge\nINTERFACE=br0\n"}});
    make("veth0", {{"type", "1\n"}});
    make("eth0.10", {{"type", "1\n"}, {"uevent", "DEVTYPE=vlan\n"}});
    make("bond0", {{"type", "1\n"}, {"uevent", "DEVTYPE=bond\nINTERFACE=bond0\n"}}, {"bonding"});
    make("dummy0", {{"type", "1\n"}, {"uevent", "INTERFACE=dummy0\n"}});
    make("docker0", {{"type", "1\n"}, {"uevent", "DEVTYPE=bridge\n"}}, {"bridge"});
    make("vboxnet0", {{"type", "1\n"}, {"uevent", "INTERFACE=vboxnet0\n"}});
    // A bridge stays one whatever it claims of a device.
    make("virbr0", {{"type", "1\n"}, {"uevent", "DEVTYPE=bridge\n"}}, {"bridge", "device"});
    make("lo", {{"type", "772\n"}});

    const std::pair<const char*, InterfaceKind> cases[] = {
        {"enp3s0", InterfaceKind::Ethernet},   {"wlp2s0", InterfaceKind::Wireless},
        {"wlan1", InterfaceKind::Wireless},    {"wg0", InterfaceKind::Tunnel},
        {"tun0", InterfaceKind::Tunnel},       {"tap0", InterfaceKind::Tunnel},
        {"ppp0", InterfaceKind::Tunnel},       {"br0", InterfaceKind::Virtual},
        {"veth0", InterfaceKind::Virtual},     {"eth0.10", InterfaceKind::Ethernet},
        {"bond0", InterfaceKind::Ethernet},    {"dummy0", InterfaceKind::Virtual},
        {"docker0", InterfaceKind::Virtual},   {"vboxnet0", InterfaceKind::Virtual},
        {"virbr0", InterfaceKind::Virtual},    {"lo", InterfaceKind::Loopback},
        {"missing0", InterfaceKind::Unknown},  {"..", InterfaceKind::Unknown},
        {"../enp3s0", InterfaceKind::Unknown},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(interfaceKind(root.path(), QString::fromLatin1(name)), kind) << name;
    }
}

}  // namespace
