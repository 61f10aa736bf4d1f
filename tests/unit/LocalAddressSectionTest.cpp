// SPDX-License-Identifier: GPL-3.0-or-later
#include "localaddresses/InterfaceLabels.h"
#include "localaddresses/LocalAddressSection.h"
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <QActionGroup>

namespace {

class LocalAddressSectionTest : public StatusItemManagerFixture {
protected:
    QStringList sectionTitles() const {
        return menuTitles().mid(1, manager->localAddressItems().size());
    }
};

TEST_F(LocalAddressSectionTest, ListsEachIPv4AddressWithItsHiddenInterfaceLine) {
    fakes.interfaceLister.records = {loopback("lo", "127.0.0.1"), ipv6("eth0", "fe80::1", false),
                                     ipv4("eth0", "192.168.1.20", InterfaceKind::Ethernet),
                                     ipv4("tun2", "10.8.0.6", InterfaceKind::Tunnel)};
    awake();
    EXPECT_EQ(sectionTitles(), (QStringList{"192.168.1.20 (Ethernet)", "~Interface Name: eth0#",
                                            "10.8.0.6 (VPN)", "~Interface Name: tun2#"}));
    const QList<QAction*>& items = manager->localAddressItems();
    EXPECT_EQ(manager->localAddressHiddenItems(), (QList<QAction*>{items[1], items[3]}));
    // The copied text is the bare address, without its label.
    EXPECT_EQ(menuops::representedObject(*items[0]), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(menuops::representedObject(*items[2]), QStringLiteral("10.8.0.6"));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(menuops::representedObject(*items[1]), QString());
}

TEST_F(LocalAddressSectionTest, NothingToShowGivesOneVisibleNotConnectedLine) {
    const QList<QList<InterfaceAddress>> cases = {
        {},
        {loopback("lo", "127.0.0.1"), loopback("lo", "127.0.0.2")},
        {ipv6("eth0", "2001:db8::1"), ipv6("eth0", "fe80::1")},
    };
    for (const QList<InterfaceAddress>& records : cases) {
        fakes.interfaceLister.records = records;
        manager->updateLocalAddresses();
        EXPECT_EQ(sectionTitles(), QStringList{"Not Connected#"});
        EXPECT_TRUE(manager->localAddressHiddenItems().isEmpty());
        EXPECT_EQ(indexOf(manager->localAddressItems().first()), 1);
    }
    // Alt held: the placeholder is all there is, and it is never hidden on close.
    fakes.modifierKeys.modifiers = Qt::AltModifier;
    manager->onMenuAboutToShow();
    manager->onMenuAboutToHide();
    EXPECT_EQ(sectionTitles(), QStringList{"Not Connected#"});
}

TEST_F(LocalAddressSectionTest, TwoAddressesOnOneInterfaceEachGetTheirOwnDetailLine) {
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10"), ipv4("eth0", "192.0.2.11"),
                                     ipv4("eth0", "192.0.2.10")};
    manager->updateLocalAddresses();
    EXPECT_EQ(sectionTitles(),
              (QStringList{"192.0.2.10", "~Interface Name: eth0#", "192.0.2.11",
                           "~Interface Name: eth0#", "192.0.2.10", "~Interface Name: eth0#"}));
}

TEST_F(LocalAddressSectionTest, ARecordWithoutAddressTextIsPassedOver) {
    InterfaceAddress broken = ipv4("eth1", "");
    broken.address.reset();
    fakes.interfaceLister.records = {broken, ipv4("eth0", "192.0.2.10")};
    manager->updateLocalAddresses();
    EXPECT_EQ(sectionTitles(), (QStringList{"192.0.2.10", "~Interface Name: eth0#"}));
}

TEST_F(LocalAddressSectionTest, TitlesWithAmpersandsAndUnderscoresShowAsThemselves) {
    fakes.interfaceLister.records = {ipv4("br_lan&1", "192.0.2.10")};
    manager->updateLocalAddresses();
    EXPECT_EQ(sectionTitles(), (QStringList{"192.0.2.10", "~Interface Name: br_lan&1#"}));
}

TEST_F(LocalAddressSectionTest, DetailLinesFollowTheRevealAtTheMomentTheyAreMade) {
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10")};
    manager->updateLocalAddresses();
    fakes.modifierKeys.modifiers = Qt::AltModifier;
    manager->onMenuAboutToShow();
    // A rebuild while revealed (a network change with the menu open) makes visible lines...
    manager->updateLocalAddresses();
    EXPECT_EQ(sectionTitles(), (QStringList{"192.0.2.10", "Interface Name: eth0#"}));
    // ...which the close hides like the others.
    manager->onMenuAboutToHide();
    EXPECT_EQ(sectionTitles(), (QStringList{"192.0.2.10", "~Interface Name: eth0#"}));
}

TEST_F(LocalAddressSectionTest, TheListIsAskedAfreshOnEveryRun) {
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10")};
    manager->updateLocalAddresses();
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.99")};
    manager->updateLocalAddresses();
    EXPECT_EQ(fakes.interfaceLister.calls, 2);
    EXPECT_EQ(sectionTitles(), (QStringList{"192.0.2.99", "~Interface Name: eth0#"}));
}

// A down interface's address stays in the list and on the clipboard's reach; its line says why
// it carries nothing, and scripts are told the same.
TEST_F(LocalAddressSectionTest, AnAddressOnADownInterfaceSaysSoAndStaysCopyable) {
    struct Case {
        const char* name;
        InterfaceKind kind;
        bool up;
        const char* title;
        const char* scriptKind;
    };
    const Case cases[] = {
        {"tun0", InterfaceKind::Tunnel, true, "10.8.0.2 (VPN)", "VPN"},
        {"tun0", InterfaceKind::Tunnel, false, "10.8.0.2 (VPN, down)", "VPN"},
        {"eth0", InterfaceKind::Ethernet, false, "10.8.0.2 (Ethernet, down)", "Ethernet"},
        {"wlp2s0", InterfaceKind::Wireless, false, "10.8.0.2 (WiFi, down)", "WiFi"},
        // No kind: no brackets while up, the state alone once down.
        {"eth9", InterfaceKind::Unknown, true, "10.8.0.2", ""},
        {"eth9", InterfaceKind::Unknown, false, "10.8.0.2 (down)", ""},
        {"br0", InterfaceKind::Virtual, false, "10.8.0.2 (down)", ""},
    };
    for (const Case& c : cases) {
        InterfaceAddress record = ipv4(QString::fromLatin1(c.name), "10.8.0.2", c.kind);
        record.up = c.up;
        fakes.interfaceLister.records = {record};
        manager->updateLocalAddresses();
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(sectionTitles(),
                  (QStringList{QString::fromUtf8(c.title), "~Interface Name: " + name + "#"}))
            << c.name << ' ' << c.up;
        const QList<QAction*>& items = manager->localAddressItems();
        ASSERT_EQ(items.size(), 2);
        EXPECT_TRUE(items[0]->isEnabled()) << c.name << ' ' << c.up;
        EXPECT_EQ(menuops::representedObject(*items[0]), QStringLiteral("10.8.0.2"));
        EXPECT_EQ(manager->localSection()->addresses(),
                  (QList<LocalAddressRecord>{
                      {name, QStringLiteral("10.8.0.2"), QString::fromLatin1(c.scriptKind), c.up}}))
            << c.name << ' ' << c.up;
    }
}

// A link going down keeps its IPv4 address: the line is the same line, retitled.
TEST_F(LocalAddressSectionTest, GoingDownAndUpRetitlesTheSameLine) {
    InterfaceAddress tunnel = ipv4("tun0", "10.8.0.2", InterfaceKind::Tunnel);
    fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10", InterfaceKind::Ethernet), tunnel};
    manager->updateLocalAddresses();
    QAction* const line = manager->localAddressItems().at(2);
    tunnel.up = false;
    fakes.interfaceLister.records[1] = tunnel;
    manager->updateLocalAddresses();
    EXPECT_EQ(sectionTitles(), (QStringList{"192.0.2.10 (Ethernet)", "~Interface Name: eth0#",
                                            "10.8.0.2 (VPN, down)", "~Interface Name: tun0#"}));
    EXPECT_EQ(manager->localAddressItems().at(2), line);
    fakes.interfaceLister.records[1].up = true;
    manager->updateLocalAddresses();
    EXPECT_EQ(sectionTitles().at(2), QStringLiteral("10.8.0.2 (VPN)"));
}

struct LabelCase {
    const char* name;
    InterfaceKind kind;
    const char* label;
};

TEST(InterfaceLabel, TheKindDecidesWhateverTheName) {
    const LabelCase cases[] = {
        // Names of the other desktop platform mean nothing here.
        {"en0", InterfaceKind::Unknown, ""},
        {"en1", InterfaceKind::Unknown, ""},
        {"utun0", InterfaceKind::Unknown, ""},
        {"ipsec0", InterfaceKind::Unknown, ""},
        {"en0", InterfaceKind::Wireless, " (WiFi)"},
        {"utun3", InterfaceKind::Ethernet, " (Ethernet)"},
        // Linux names: the kind decides.
        {"enp3s0", InterfaceKind::Ethernet, " (Ethernet)"},
        {"eth0", InterfaceKind::Ethernet, " (Ethernet)"},
        {"wlp2s0", InterfaceKind::Wireless, " (WiFi)"},
        {"wg0", InterfaceKind::Tunnel, " (VPN)"},
        {"tun0", InterfaceKind::Tunnel, " (VPN)"},
        {"ppp0", InterfaceKind::Tunnel, " (VPN)"},
        {"br0", InterfaceKind::Virtual, ""},
        {"veth1a2b", InterfaceKind::Virtual, ""},
        {"docker0", InterfaceKind::Virtual, ""},
        {"eth9", InterfaceKind::Unknown, ""},
        {"lo", InterfaceKind::Loopback, ""},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(interfaceLabel(c.kind), QString::fromLatin1(c.label)) << c.name;
    }
}

// Each family's address lines are a radio group on the real menu, checked at the address in use.
class AddressInUseTest : public LocalAddressSectionTest {
protected:
    void SetUp() override {
        LocalAddressSectionTest::SetUp();
        fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = true;
    }

    // The records with the in-use mark on the addresses given.
    static QList<InterfaceAddress> network(const QStringList& inUse) {
        QList<InterfaceAddress> records{
            ipv4("eth0", "192.0.2.10", InterfaceKind::Ethernet),
            ipv4("wlan0", "198.51.100.4", InterfaceKind::Wireless),
            ipv6("eth0", "2001:db8::10", true, InterfaceKind::Ethernet),
            ipv6("wlan0", "2001:db8:1::4", true, InterfaceKind::Wireless)};
        for (InterfaceAddress& record : records) {
            record.inUse = inUse.contains(*record.address);
        }
        return records;
    }

    // The address lines (every other item) as "address" or "(*) address" while checked.
    QStringList marks() const {
        QStringList shown;
        const QList<QAction*> items = manager->localAddressItems();
        for (qsizetype i = 0; i < items.size(); i += 2) {
            const QString address = menuops::representedObject(*items[i]);
            shown.append(items[i]->isChecked() ? QStringLiteral("(*) ") + address : address);
        }
        return shown;
    }

    void show(const QStringList& inUse) {
        fakes.interfaceLister.records = network(inUse);
        manager->updateLocalAddresses();
    }
};

TEST_F(AddressInUseTest, EachFamilysAddressInUseIsTheCheckedItemOfItsOwnRadioGroup) {
    show({"198.51.100.4", "2001:db8::10"});
    EXPECT_EQ(marks(),
              (QStringList{"192.0.2.10", "(*) 198.51.100.4", "(*) 2001:db8::10", "2001:db8:1::4"}));
    const QList<QAction*> items = manager->localAddressItems();
    ASSERT_EQ(items.size(), 8);
    QActionGroup* const ipv4Group = items[0]->actionGroup();
    QActionGroup* const ipv6Group = items[4]->actionGroup();
    ASSERT_TRUE(ipv4Group);
    ASSERT_TRUE(ipv6Group);
    EXPECT_NE(ipv4Group, ipv6Group);
    EXPECT_TRUE(ipv4Group->isExclusive());
    EXPECT_EQ(ipv4Group->actions(), (QList<QAction*>{items[0], items[2]}));
    EXPECT_EQ(ipv6Group->actions(), (QList<QAction*>{items[4], items[6]}));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The detail lines are no radio items.
        EXPECT_EQ(items[i]->isCheckable(), i % 2 == 0) << i;
    }

    // The route moves: the mark follows on the same items, and leaves a family with no route.
    show({"192.0.2.10"});
    EXPECT_EQ(manager->localAddressItems(), items);
    EXPECT_EQ(marks(),
              (QStringList{"(*) 192.0.2.10", "198.51.100.4", "2001:db8::10", "2001:db8:1::4"}));
    EXPECT_EQ(ipv4Group->checkedAction(), items[0]);
    EXPECT_FALSE(ipv6Group->checkedAction());

    // What the monitor read marks the same way.
    awake();
    ASSERT_TRUE(fakes.lastMonitor);
    fakes.lastMonitor->postChange(NetworkSnapshot{
        ReachabilityFlag::Reachable, network({"2001:db8:1::4"}), ReachabilityFlag::Reachable});
    EXPECT_EQ(marks(),
              (QStringList{"192.0.2.10", "198.51.100.4", "2001:db8::10", "(*) 2001:db8:1::4"}));
}

// Choosing a line copies it; the mark stays where the route is, not where the click was.
TEST_F(AddressInUseTest, AClickCopiesAndLeavesTheMarkOnTheAddressInUse) {
    show({"192.0.2.10", "2001:db8::10"});
    const QList<QAction*> items = manager->localAddressItems();
    const QStringList before = marks();
    struct Case {
        qsizetype item;
        const char* copied;
    };
    const Case cases[] = {
        {2, "198.51.100.4"},   // unchecked, in a group with a checked one
        {0, "192.0.2.10"},     // the checked one
        {6, "2001:db8:1::4"},  // the other family's unchecked one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied);
        fakes.pasteboard.operations.clear();
        items[c.item]->trigger();
        EXPECT_EQ(fakes.pasteboard.operations, (QStringList{QStringLiteral("set:") + c.copied}));
        EXPECT_EQ(marks(), before);
    }

    // With no route at all, a click checks nothing either.
    show({});
    items[2]->trigger();
    EXPECT_EQ(fakes.pasteboard.contents, QStringLiteral("198.51.100.4"));
    EXPECT_EQ(marks(),
              (QStringList{"192.0.2.10", "198.51.100.4", "2001:db8::10", "2001:db8:1::4"}));
}

}  // namespace
