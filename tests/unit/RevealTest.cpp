// SPDX-License-Identifier: GPL-3.0-or-later
// Detail lines show while a menu opened with Alt held is open.
#include "tests/unit/StatusItemManagerFixture.h"

namespace {

class RevealTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10"), ipv4("wlan0", "198.51.100.4")};
        awake();
        manager->updateExternalAddress();
        fakes.httpClient.replyBody(kFullReply);
    }
    QList<QAction*> detailLines() const {
        return manager->localAddressHiddenItems() + manager->externalAddressHiddenItems();
    }
    int visibleDetailLines() const {
        int visible = 0;
        for (QAction* line : detailLines()) {
            visible += line->isVisible() ? 1 : 0;
        }
        return visible;
    }
    // Opening starts a lookup; answer it so that nothing is left pending.
    void open(std::optional<Qt::KeyboardModifiers> modifiers) {
        fakes.modifierKeys.modifiers = modifiers;
        manager->onMenuAboutToShow();
    }

    static constexpr const char* kFullReply =
        R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";
};

TEST_F(RevealTest, WithoutOptionNothingShows) {
    ASSERT_EQ(detailLines().size(), 4);
    for (const auto& modifiers :
         {std::optional<Qt::KeyboardModifiers>(Qt::NoModifier),
          std::optional<Qt::KeyboardModifiers>(Qt::ShiftModifier | Qt::ControlModifier),
          std::optional<Qt::KeyboardModifiers>(Qt::MetaModifier),
          std::optional<Qt::KeyboardModifiers>()}) {
        open(modifiers);
        EXPECT_EQ(visibleDetailLines(), 0);
        EXPECT_FALSE(manager->showHiddenItems());
        manager->onMenuAboutToHide();
    }
}

TEST_F(RevealTest, WithOptionBothSectionsShowAndCloseHidesAll) {
    open(Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(manager->showHiddenItems());
    EXPECT_EQ(visibleDetailLines(), 4);
    // Keys released or pressed while open change nothing; the close hides whatever is held.
    fakes.modifierKeys.modifiers = Qt::NoModifier;
    EXPECT_EQ(visibleDetailLines(), 4);
    fakes.modifierKeys.modifiers = Qt::AltModifier;
    manager->onMenuAboutToHide();
    EXPECT_EQ(visibleDetailLines(), 0);
    EXPECT_FALSE(manager->showHiddenItems());
}

TEST_F(RevealTest, LinesMadeWhileRevealedAreVisibleAndHiddenAtClose) {
    open(Qt::AltModifier);
    // The opening's own lookup answers while the menu is open.
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    fakes.httpClient.replyBody(kFullReply);
    manager->updateLocalAddresses();
    EXPECT_EQ(visibleDetailLines(), 4);
    manager->onMenuAboutToHide();
    EXPECT_EQ(visibleDetailLines(), 0);
}

TEST_F(RevealTest, EveryOpeningLooksUpUnlessALookupIsInFlight) {
    while (!fakes.httpClient.pending.empty()) {
        fakes.httpClient.replyBody(kFullReply);
    }
    const qsizetype before = fakes.httpClient.requested.size();
    open(Qt::NoModifier);
    EXPECT_EQ(fakes.httpClient.requested.size(), before + 1);
    fakes.httpClient.replyBody(kFullReply);
    manager->onMenuAboutToHide();
    open(Qt::AltModifier);
    EXPECT_EQ(fakes.httpClient.requested.size(), before + 2);

    // Openings while that lookup is in flight start nothing: its answer serves them all.
    for (int i = 0; i < 100; ++i) {
        manager->onMenuAboutToHide();
        open(i % 2 == 0 ? Qt::NoModifier : Qt::AltModifier);
    }
    EXPECT_EQ(fakes.httpClient.requested.size(), before + 2);
    EXPECT_EQ(fakes.httpClient.pending.size(), 1u);
    EXPECT_TRUE(fakes.httpClient.cancelled.isEmpty());
}

}  // namespace
