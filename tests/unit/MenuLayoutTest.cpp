// SPDX-License-Identifier: GPL-3.0-or-later
// The layout contract: the local section at 1..L, two fixed items, the external section at
// L+3.., the fixed items untouched and in order.
#include "tests/unit/StatusItemManagerFixture.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Checks where the manager places its two changing sections among five fixed menu items. Every
// test starts with two local addresses, hence four local lines, and answerLookup() adds three
// external ones. After each change expectFixedItemsInPlace() works out the expected positions
// afresh from the current section sizes, so the same check serves for any mix of sizes.
class MenuLayoutTest : public StatusItemManagerFixture {
protected:
    // The records must be set before awake(), which builds the local section the tests start from.
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        fakes.interfaceLister.records = {ipv4("eth0", "192.168.1.20", InterfaceKind::Ethernet),
                                         ipv4("wg0", "10.8.0.6")};
        awake();
    }
    // Starts a lookup directly, without a network change, and answers it at once. The reply gives
    // three lines: address, organisation and location.
    void answerLookup() {
        manager->updateExternalAddress();
        fakes.httpClient.replyBody(
            R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})");
    }
    // The fixed items are where the contract puts them for the current section sizes.
    void expectFixedItemsInPlace() {
        // With 4 local and 3 external lines, the items between stand at 5 and 6, the external
        // lines at 7 to 9 and the tail at 10 and 11, 12 actions in all.
        const int l = static_cast<int>(manager->localAddressItems().size());
        const int e = static_cast<int>(manager->externalAddressItems().size());
        EXPECT_EQ(indexOf(head), 0);
        EXPECT_EQ(indexOf(between1), l + 1);
        EXPECT_EQ(indexOf(between2), l + 2);
        EXPECT_EQ(indexOf(tail1), l + 3 + e);
        EXPECT_EQ(indexOf(tail2), l + 4 + e);
        EXPECT_EQ(menu->actions().size(), l + e + 5);
        for (int i = 0; i < l; ++i) {
            // Compares actions by identity, so a leftover line with the same title would not pass.
            EXPECT_EQ(menu->actions().at(1 + i), manager->localAddressItems().at(i));
        }
        for (int i = 0; i < e; ++i) {
            EXPECT_EQ(menu->actions().at(l + 3 + i), manager->externalAddressItems().at(i));
        }
    }
};

TEST_F(MenuLayoutTest, SectionsStandWhereTheContractPutsThem) {
    expectFixedItemsInPlace();
    answerLookup();
    EXPECT_EQ(manager->externalAddressItems().size(), 3);
    expectFixedItemsInPlace();
}

TEST_F(MenuLayoutTest, RebuildingTwiceLeavesOneCopy) {
    answerLookup();
    manager->updateLocalAddresses();
    manager->updateLocalAddresses();
    answerLookup();
    EXPECT_EQ(manager->localAddressItems().size(), 4);
    EXPECT_EQ(manager->externalAddressItems().size(), 3);
    expectFixedItemsInPlace();
    // Counts over the whole menu, which also finds a stale copy outside the sections.
    EXPECT_EQ(menuTitles().count(QStringLiteral("203.0.113.7")), 1);
    EXPECT_EQ(menuTitles().count(QStringLiteral("192.168.1.20 (Ethernet)")), 1);
}

TEST_F(MenuLayoutTest, GrowingAndShrinkingTheLocalSectionMovesWhatFollows) {
    answerLookup();
    // Held across the local updates to show that they move this very action and do not rebuild the
    // external section: it goes from 7 to 9 and then to 4.
    QAction* externalLine = manager->externalAddressItems().first();

    fakes.interfaceLister.records.append(ipv4("eth1", "10.0.0.2"));
    manager->updateLocalAddresses();
    EXPECT_EQ(manager->localAddressItems().size(), 6);
    EXPECT_EQ(indexOf(externalLine), 6 + 3);
    expectFixedItemsInPlace();

    fakes.interfaceLister.records.clear();
    manager->updateLocalAddresses();
    // No records still leave one line, the placeholder, so the section never shrinks to zero.
    EXPECT_EQ(manager->localAddressItems().size(), 1);
    EXPECT_EQ(indexOf(externalLine), 1 + 3);
    expectFixedItemsInPlace();

    // A reply after the shrink goes in after the new L.
    answerLookup();
    EXPECT_EQ(indexOf(manager->externalAddressItems().first()), 4);
    expectFixedItemsInPlace();
}

TEST_F(MenuLayoutTest, RemovedItemsAreReleased) {
    // A QPointer turns null when its object is destroyed, so the deletion can be observed.
    QPointer<QAction> old = manager->localAddressItems().first();
    fakes.interfaceLister.records = {ipv4("wlan0", "192.0.2.99")};
    manager->updateLocalAddresses();
    EXPECT_EQ(indexOf(old), -1);
    // Runs deletions queued with deleteLater(), which would otherwise wait for an event loop that
    // the test does not run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(MenuLayoutTest, AMenuWithoutItsFixedItemsStillTakesTheSections) {
    menu->clear();
    manager->updateLocalAddresses();
    answerLookup();
    // Only the sections are left: 4 local lines and 3 external ones.
    EXPECT_EQ(menu->actions().size(), 7);
}

}  // namespace
