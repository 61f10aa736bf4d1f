// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/InterfaceKind.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace {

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
