// SPDX-License-Identifier: GPL-3.0-or-later
// The answer's country as a flag: the location line's icon where a flag is installed, and, with
// "Show the country's flag in the panel", the regional-indicator pair before the panel's address.
#include "settings/SettingsKeys.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

constexpr ReachabilityFlags kRoute = ReachabilityFlag::Reachable;

constexpr const char* kLeeds =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";
constexpr const char* kStockholm =
    R"({"ip":"193.138.218.74","organisation":"Mullvad VPN AB","city":"Stockholm","country":"SE"})";
constexpr const char* kNowhere =
    R"({"ip":"198.51.100.4","organisation":"Other Net","city":"Elsewhere","country":"Atlantis"})";

const QString kGB = QStringLiteral("\U0001F1EC\U0001F1E7");
const QString kSE = QStringLiteral("\U0001F1F8\U0001F1EA");

QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class CountryFlagTest : public StatusItemManagerFixture {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        fakes.flagImages.flags.insert(QStringLiteral("GB"), filled({32, 24}, Qt::blue));
        awake();
    }

    void answer(const char* body) {
        fakes.reachabilityProbe.flags = kRoute;
        fakes.lastMonitor->postChange();
        ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
        fakes.httpClient.replyBody(body);
    }

    QAction* locationLine() const {
        for (QAction* action : manager->externalAddressItems()) {
            if (menuops::itemTitle(*action).startsWith(QStringLiteral("Location: "))) {
                return action;
            }
        }
        return nullptr;
    }
};

TEST_F(CountryFlagTest, TheLocationLineCarriesTheInstalledFlag) {
    answer(kLeeds);
    QAction* line = locationLine();
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->icon().isNull());
    const QImage drawn = line->icon().pixmap(QSize(32, 24)).toImage();
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::blue));
    EXPECT_EQ(fakes.flagImages.asked.last(), QStringLiteral("GB"));

    // A country whose flag is not installed: no icon, and the line is the same item.
    answer(kStockholm);
    EXPECT_EQ(locationLine(), line);
    EXPECT_TRUE(line->icon().isNull());
    EXPECT_EQ(fakes.flagImages.asked.last(), QStringLiteral("SE"));

    // A country without a code is never asked for.
    const qsizetype asked = fakes.flagImages.asked.size();
    answer(kNowhere);
    ASSERT_NE(locationLine(), nullptr);
    EXPECT_TRUE(locationLine()->icon().isNull());
    EXPECT_EQ(fakes.flagImages.asked.size(), asked);
}

TEST_F(CountryFlagTest, TheFlagBeginsThePanelTextAndTheToolTipPlaceOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool addressMode;
        bool flag;
        const char* body;
        QString title;
        QString toolTip;
    };
    // Icon mode first: an answer switches to address mode, not back.
    const Case cases[] = {
        {"icon mode", false, true, kLeeds, "", "203.0.113.7"},
        {"address mode", true, false, kLeeds, "203.0.113.7",
         "Example Networks\nLeeds, United Kingdom"},
        {"address mode with the flag", true, true, kLeeds, kGB + " 203.0.113.7",
         "Example Networks\n" + kGB + " Leeds, United Kingdom"},
        {"a flag not installed still has its pair", true, true, kStockholm, kSE + " 193.138.218.74",
         "Mullvad VPN AB\n" + kSE + " Stockholm, Sweden"},
        {"no country code", true, true, kNowhere, "198.51.100.4", "Other Net\nElsewhere, Atlantis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.userDefaults.values[settingskeys::kShowIpAddress] = c.addressMode;
        fakes.userDefaults.values[settingskeys::kShowCountryFlag] = c.flag;
        answer(c.body);
        EXPECT_EQ(item->title, c.title);
        EXPECT_EQ(item->toolTip, c.toolTip);
    }
}

TEST_F(CountryFlagTest, TheSettingTakesEffectAtOnceAndKeepsThePanelAfterAFailure) {
    fakes.userDefaults.values[settingskeys::kShowIpAddress] = true;
    answer(kLeeds);
    ASSERT_EQ(item->title, QStringLiteral("203.0.113.7"));
    fakes.userDefaults.setValue(settingskeys::kShowCountryFlag, true);
    EXPECT_EQ(item->title, kGB + " 203.0.113.7");
    EXPECT_EQ(item->toolTip, "Example Networks\n" + kGB + " Leeds, United Kingdom");
    EXPECT_TRUE(fakes.httpClient.pending.empty()) << "nothing is looked up for it";

    // Every service fails: the panel keeps the last address, and its flag follows the setting.
    fakes.lastMonitor->postChange();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    fakes.httpClient.replyBody("", 503);
    ASSERT_EQ(item->title, kGB + " 203.0.113.7");
    fakes.userDefaults.setValue(settingskeys::kShowCountryFlag, false);
    EXPECT_EQ(item->title, QStringLiteral("203.0.113.7"));
}

TEST_F(CountryFlagTest, TheWarningsWordsComeBeforeTheFlag) {
    fakes.userDefaults.values[settingskeys::kWarnUnexpectedAddress] = true;
    fakes.userDefaults.values[settingskeys::kExpectedOrganisations] =
        QStringList{QStringLiteral("Mullvad VPN AB")};
    fakes.userDefaults.values[settingskeys::kShowIpAddress] = true;
    fakes.userDefaults.values[settingskeys::kShowCountryFlag] = true;
    answer(kLeeds);
    EXPECT_EQ(item->title, "Unexpected address: " + kGB + " 203.0.113.7");
}

}  // namespace
