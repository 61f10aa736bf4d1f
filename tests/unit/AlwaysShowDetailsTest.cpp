// SPDX-License-Identifier: GPL-3.0-or-later
// "Always show details": every opening reveals the detail lines as Alt would, for desktops
// whose keys cannot be read.
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

namespace {

using Modifiers = std::optional<Qt::KeyboardModifiers>;

// Checks when the menu's detail lines are visible, with the setting on, off or left at its
// default. SetUp gives the manager two local addresses and one full external reply; each test then
// stores the setting, opens the menu with a given key state, counts the visible lines and closes
// it again. The setting is just stored and the manager is not told, so its effect has to come from
// the manager reading it at an opening.
class AlwaysShowDetailsTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        fakes.interfaceLister.records = {ipv4("eth0", "192.0.2.10"), ipv4("wlan0", "198.51.100.4")};
        awake();
        manager->updateExternalAddress();
        fakes.httpClient.replyBody(kFullReply);
        // Two interface names, one organisation and one location make four; the tests count
        // against this number.
        ASSERT_EQ(detailLines().size(), 4);
    }
    // Asked afresh for each count, as lines made while the menu is open must be counted too.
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
    void setAlwaysShowDetails(bool on) {
        fakes.userDefaults.setValue(settingskeys::kAlwaysShowDetails, on);
    }
    // The keys are set first because the manager looks at them while it handles the opening. An
    // empty optional stands for keys that cannot be read.
    void open(Modifiers modifiers) {
        fakes.modifierKeys.modifiers = modifiers;
        manager->onMenuAboutToShow();
    }

    static constexpr const char* kFullReply =
        R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";
};

TEST_F(AlwaysShowDetailsTest, OnRevealsWithoutAltWhateverTheKeysSayAndCloseHides) {
    setAlwaysShowDetails(true);
    // Keys not held, other keys, and keys that cannot be read at all.
    for (const Modifiers& modifiers :
         {Modifiers(Qt::NoModifier), Modifiers(Qt::ControlModifier), Modifiers()}) {
        open(modifiers);
        EXPECT_TRUE(manager->showHiddenItems());
        EXPECT_EQ(visibleDetailLines(), 4);
        manager->onMenuAboutToHide();
        EXPECT_FALSE(manager->showHiddenItems());
        EXPECT_EQ(visibleDetailLines(), 0);
    }
}

TEST_F(AlwaysShowDetailsTest, OnLinesMadeWhileOpenAreVisibleAndHiddenAtClose) {
    setAlwaysShowDetails(true);
    open(Modifiers());
    // SetUp's lookup has been answered, so this request is the one the opening started.
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    fakes.httpClient.replyBody(kFullReply);
    manager->updateLocalAddresses();
    EXPECT_EQ(visibleDetailLines(), 4);
    manager->onMenuAboutToHide();
    EXPECT_EQ(visibleDetailLines(), 0);
}

TEST_F(AlwaysShowDetailsTest, OffOnlyAltReveals) {
    // Registered default (off), then explicitly off: both leave Alt as the only way.
    fakes.userDefaults.registerDefaults({{settingskeys::kAlwaysShowDetails, false}});
    // The first pass runs on the registered default, the second on a stored false.
    for (bool explicitlyOff : {false, true}) {
        if (explicitlyOff) {
            setAlwaysShowDetails(false);
        }
        open(Modifiers(Qt::NoModifier));
        EXPECT_FALSE(manager->showHiddenItems());
        EXPECT_EQ(visibleDetailLines(), 0);
        manager->onMenuAboutToHide();
        // Keys that cannot be read count as Alt not held.
        open(Modifiers());
        EXPECT_EQ(visibleDetailLines(), 0);
        manager->onMenuAboutToHide();
        open(Modifiers(Qt::AltModifier));
        EXPECT_TRUE(manager->showHiddenItems());
        EXPECT_EQ(visibleDetailLines(), 4);
        manager->onMenuAboutToHide();
        EXPECT_EQ(visibleDetailLines(), 0);
    }
}

TEST_F(AlwaysShowDetailsTest, TheSettingIsReadAfreshAtEveryOpening) {
    setAlwaysShowDetails(true);
    open(Qt::NoModifier);
    EXPECT_EQ(visibleDetailLines(), 4);
    // Switched off while the menu is open: this opening keeps its lines until it closes.
    setAlwaysShowDetails(false);
    EXPECT_EQ(visibleDetailLines(), 4);
    manager->onMenuAboutToHide();
    // The next opening finds the stored false, with no other call to the manager in between.
    open(Qt::NoModifier);
    EXPECT_EQ(visibleDetailLines(), 0);
    manager->onMenuAboutToHide();
    setAlwaysShowDetails(true);
    open(Qt::NoModifier);
    EXPECT_EQ(visibleDetailLines(), 4);
}

}  // namespace
