// SPDX-License-Identifier: GPL-3.0-or-later
// The preference "Keep a history of external addresses": it starts from the setting, stores
// each click, and the recording follows it.
#include "app/AppDelegate.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>

namespace {

class KeepHistoryPreferenceTest : public StatusItemManagerFixture {};

TEST_F(KeepHistoryPreferenceTest, StartsFromTheSettingOnWhenNeverStored) {
    const struct {
        std::optional<bool> stored;
        bool registered;
        Qt::CheckState shown;
    } cases[] = {
        {std::nullopt, false, Qt::Checked},  // settings from before the history existed
        {std::nullopt, true, Qt::Checked},
        {true, true, Qt::Checked},
        {false, true, Qt::Unchecked},
    };
    for (const auto& c : cases) {
        FakePlatform other;
        if (c.registered) {
            AppDelegate(other.platform()).registerDefaultSettings();
        }
        if (c.stored) {
            other.userDefaults.values.insert(settingskeys::kKeepHistory, *c.stored);
        }
        PreferencesViewController vc(other.platform());
        vc.view();
        ASSERT_NE(vc.keepHistoryCheckbox(), nullptr);
        EXPECT_EQ(vc.keepHistoryCheckbox()->checkState(), c.shown);
        EXPECT_TRUE(other.userDefaults.writes.isEmpty()) << "loading stores nothing";
    }
}

TEST_F(KeepHistoryPreferenceTest, TheCheckboxSitsInTheGeneralGroupAndStoresEveryClick) {
    PreferencesViewController vc(fakes.platform());
    QCheckBox* box = vc.view() ? vc.keepHistoryCheckbox() : nullptr;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Keep a history of external addresses"));
    auto* group = vc.view()->findChild<QGroupBox*>(QStringLiteral("generalGroup"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isAncestorOf(box));

    box->click();
    box->click();
    EXPECT_EQ(fakes.userDefaults.writes,
              (QList<std::pair<QString, QVariant>>{{settingskeys::kKeepHistory, false},
                                                   {settingskeys::kKeepHistory, true}}));
}

TEST_F(KeepHistoryPreferenceTest, UncheckedNoAnswerIsRecordedAndWhatIsKeptStays) {
    awake();
    PreferencesViewController vc(fakes.platform());
    vc.view();
    manager->updateExternalAddress();
    fakes.httpClient.replyBody(R"({"ip":"203.0.113.7"})");
    ASSERT_EQ(fakes.addressHistory.stored.size(), 1);

    vc.keepHistoryCheckbox()->click();
    manager->refreshInBackground();
    fakes.httpClient.replyBody(R"({"ip":"198.51.100.4"})");
    ASSERT_EQ(manager->externalAddress(), QStringLiteral("198.51.100.4"));
    EXPECT_EQ(fakes.addressHistory.stored.size(), 1);
    EXPECT_EQ(fakes.addressHistory.clears, 0);
}

}  // namespace
