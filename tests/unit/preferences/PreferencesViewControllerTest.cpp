// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window's controller on fakes, its view loaded from the real form offscreen.
#include "BuildConfig.h"
#include "app/AppDelegate.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsKeys.h"
#include "tests/support/Wait.h"
#include "tests/unit/StatusItemManagerFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kLauncher = QStringLiteral("org.tarnwick.TarnwickLauncher");

RunningApplication app(const char* identifier) {
    return RunningApplication{QString::fromLatin1(identifier)};
}
RunningApplication anonymous() {
    return RunningApplication{std::nullopt};
}

class PreferencesViewControllerTest : public ::testing::Test {
protected:
    PreferencesViewController& load() {
        controller = std::make_unique<PreferencesViewController>(fakes.platform());
        EXPECT_NE(controller->view(), nullptr);
        return *controller;
    }

    FakePlatform fakes;
    std::unique_ptr<PreferencesViewController> controller;
};

TEST_F(PreferencesViewControllerTest,
       TheFormConnectsEveryOutletAndTheLauncherIdentifierMatchesItsBundle) {
    EXPECT_EQ(PreferencesViewController::launcherBundleIdentifier, kLauncher);
    PreferencesViewController& vc = load();
    EXPECT_TRUE(vc.isViewLoaded());
    EXPECT_NE(vc.launchAtLoginCheckbox(), nullptr);
    EXPECT_NE(vc.versionLabel(), nullptr);
    EXPECT_NE(vc.showIpAddressInMenuCheckbox(), nullptr);
    EXPECT_NE(vc.displayNotificationsCheckbox(), nullptr);
    EXPECT_NE(vc.automaticallyCheckForUpdatesCheckbox(), nullptr);
    EXPECT_NE(vc.view()->findChild<QPushButton*>(QStringLiteral("checkForUpdatesButton")), nullptr);
}

TEST_F(PreferencesViewControllerTest, FirstRunShowsBothSettingsOffAndLoadingWritesNothing) {
    AppDelegate(fakes.platform()).registerDefaultSettings();
    PreferencesViewController& vc = load();
    EXPECT_EQ(vc.showIpAddressInMenuCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(vc.displayNotificationsCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(vc.launchAtLoginCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(vc.automaticallyCheckForUpdatesCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty());
    EXPECT_TRUE(fakes.loginItems.calls.isEmpty());
    EXPECT_TRUE(fakes.updater.automaticWrites.isEmpty());
    EXPECT_TRUE(fakes.updater.checks.isEmpty());
}

TEST_F(PreferencesViewControllerTest, CheckboxesStartFromTheStoresThatOwnTheirValues) {
    fakes.userDefaults.values = {{settingskeys::kShowIpAddress, true},
                                 {settingskeys::kDisplayNotifications, false}};
    fakes.updater.automatic = true;
    fakes.workspace.running = {anonymous(), app("org.tarnwick.TarnwickLauncher")};
    PreferencesViewController& vc = load();
    EXPECT_EQ(vc.showIpAddressInMenuCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(vc.displayNotificationsCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(vc.automaticallyCheckForUpdatesCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(vc.launchAtLoginCheckbox()->checkState(), Qt::Checked);
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty());
}

// The build's own version, whatever the bundle's files say.
TEST_F(PreferencesViewControllerTest, VersionLabelIsThePrefixAndTheBuildsVersion) {
    const QString label =
        QStringLiteral("Tarnwick v") + QString::fromLatin1(buildconfig::kShortVersion);
    for (const std::optional<QString>& bundleVersion :
         {std::optional<QString>(QStringLiteral("0.1")), std::optional<QString>()}) {
        fakes.mainBundle.info.remove(QStringLiteral("CFBundleShortVersionString"));
        if (bundleVersion) {
            fakes.mainBundle.info.insert(QStringLiteral("CFBundleShortVersionString"),
                                         *bundleVersion);
        }
        EXPECT_EQ(load().versionLabel()->text(), label);
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Tarnwick v[0-9]+(\\.[0-9]+)*$"))
                    .match(label)
                    .hasMatch());
}

TEST_F(PreferencesViewControllerTest, LauncherCountsAsRunningOnlyByItsExactIdentifier) {
    const struct {
        const char* what;
        QList<RunningApplication> running;
        bool on;
    } cases[] = {
        {"nothing runs", {}, false},
        {"only applications without identifiers", {anonymous(), anonymous()}, false},
        {"identifier differs in case", {app("org.tarnwick.tarnwicklauncher")}, false},
        {"all upper case", {app("ORG.TARNWICK.TARNWICKLAUNCHER")}, false},
        {"a longer identifier", {app("org.tarnwick.TarnwickLauncher2")}, false},
        {"the main application only", {app("org.tarnwick.Tarnwick")}, false},
        {"after others without identifiers",
         {anonymous(), app("org.freedesktop.DBus"), anonymous(),
          app("org.tarnwick.TarnwickLauncher")},
         true},
        {"first in the list", {app("org.tarnwick.TarnwickLauncher"), anonymous()}, true},
    };
    for (const auto& c : cases) {
        fakes.workspace.running = c.running;
        PreferencesViewController& vc = load();
        EXPECT_EQ(vc.isLauncherRunning(), c.on) << c.what;
        EXPECT_EQ(vc.launchAtLoginCheckbox()->checkState(), c.on ? Qt::Checked : Qt::Unchecked)
            << c.what;
    }
}

TEST_F(PreferencesViewControllerTest,
       EachLaunchAtLoginClickRegistersTheNewStateOnceAndIsNotReadBack) {
    PreferencesViewController& vc = load();
    fakes.loginItems.result = false;  // failure changes nothing that the user sees
    vc.launchAtLoginCheckbox()->click();
    EXPECT_EQ(vc.launchAtLoginCheckbox()->checkState(), Qt::Checked);
    vc.launchAtLoginCheckbox()->click();
    vc.launchAtLoginCheckbox()->click();
    const QList<std::pair<QString, bool>> expected{
        {kLauncher, true}, {kLauncher, false}, {kLauncher, true}};
    EXPECT_EQ(fakes.loginItems.calls, expected);
    EXPECT_EQ(vc.launchAtLoginCheckbox()->checkState(), Qt::Checked);
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty());
}

TEST_F(PreferencesViewControllerTest, NotificationsToggleStoresABooleanAndNothingElse) {
    PreferencesViewController& vc = load();
    QCheckBox* box = vc.displayNotificationsCheckbox();
    box->click();
    box->click();
    // A partly checked box counts as off.
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    vc.toggleDisplayNotifications(box);
    ASSERT_EQ(fakes.userDefaults.writes.size(), 3);
    const bool expected[] = {true, false, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fakes.userDefaults.writes.at(i).first, settingskeys::kDisplayNotifications);
        EXPECT_EQ(fakes.userDefaults.writes.at(i).second.typeId(), QMetaType::Bool);
        EXPECT_EQ(fakes.userDefaults.writes.at(i).second.toBool(), expected[i]) << i;
    }
    EXPECT_EQ(fakes.reachabilityProbe.reads, 0);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
}

TEST_F(PreferencesViewControllerTest, AlwaysShowDetailsStartsFromItsSettingAndStoresEveryClick) {
    fakes.userDefaults.values = {{settingskeys::kAlwaysShowDetails, true}};
    PreferencesViewController& vc = load();
    QCheckBox* box = vc.alwaysShowDetailsCheckbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Always show details"));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    box->click();
    box->click();
    ASSERT_EQ(fakes.userDefaults.writes.size(), 2);
    EXPECT_EQ(fakes.userDefaults.writes.at(0),
              (std::pair<QString, QVariant>{settingskeys::kAlwaysShowDetails, false}));
    EXPECT_EQ(fakes.userDefaults.writes.at(1),
              (std::pair<QString, QVariant>{settingskeys::kAlwaysShowDetails, true}));
    // The other settings keep their meaning: nothing else is touched.
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    EXPECT_TRUE(fakes.loginItems.calls.isEmpty());
}

TEST_F(PreferencesViewControllerTest, ShowCountryFlagStartsOffAndStoresEveryClick) {
    PreferencesViewController& vc = load();
    QCheckBox* box = vc.showCountryFlagCheckbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Show the country's flag in the panel"));
    EXPECT_EQ(box->checkState(), Qt::Unchecked) << "off while never set";
    box->click();
    box->click();
    ASSERT_EQ(fakes.userDefaults.writes.size(), 2);
    EXPECT_EQ(fakes.userDefaults.writes.at(0),
              (std::pair<QString, QVariant>{settingskeys::kShowCountryFlag, true}));
    EXPECT_EQ(fakes.userDefaults.writes.at(1),
              (std::pair<QString, QVariant>{settingskeys::kShowCountryFlag, false}));
}

TEST_F(PreferencesViewControllerTest, ShowCountryFlagShowsItsStoredSetting) {
    fakes.userDefaults.values = {{settingskeys::kShowCountryFlag, true}};
    EXPECT_EQ(load().showCountryFlagCheckbox()->checkState(), Qt::Checked);
}

TEST_F(PreferencesViewControllerTest, UpdaterCheckboxAndButtonDriveTheSharedUpdater) {
    PreferencesViewController& vc = load();
    QCheckBox* automatic = vc.automaticallyCheckForUpdatesCheckbox();
    auto* why = vc.view()->findChild<QLabel*>(QStringLiteral("updatesThroughPackagesLabel"));
    auto* button = vc.view()->findChild<QPushButton*>(QStringLiteral("checkForUpdatesButton"));
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(why, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(automatic->isEnabled());
    EXPECT_TRUE(why->isHidden());
    automatic->click();
    automatic->click();
    EXPECT_EQ(fakes.updater.automaticWrites, (QList<bool>{true, false}));
    button->click();
    // The controller, not the button, is the sender.
    EXPECT_EQ(fakes.updater.checks, QList<QObject*>{&vc});
}

TEST_F(PreferencesViewControllerTest, WithoutASharedUpdaterTheControlsAreOffAndSayWhy) {
    fakes.withUpdater = false;
    fakes.updater.automatic = true;  // must not be consulted
    PreferencesViewController& vc = load();
    QPushButton* button =
        vc.view()->findChild<QPushButton*>(QStringLiteral("checkForUpdatesButton"));
    auto* why = vc.view()->findChild<QLabel*>(QStringLiteral("updatesThroughPackagesLabel"));
    QCheckBox* automatic = vc.automaticallyCheckForUpdatesCheckbox();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(why, nullptr);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(automatic->checkState(), Qt::Unchecked);
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(why->isHidden());
    EXPECT_EQ(why->text(), QStringLiteral("Updates come with the system's packages."));
    vc.automaticallyCheckForUpdatesCheckbox()->click();
    vc.view()->findChild<QPushButton*>(QStringLiteral("checkForUpdatesButton"))->click();
    EXPECT_TRUE(fakes.updater.automaticWrites.isEmpty());
    EXPECT_TRUE(fakes.updater.checks.isEmpty());
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty());
}

// The show-address toggle only stores the setting; the status item controller follows the
// settings' changes.
class ShowAddressToggleTest : public StatusItemManagerFixture {
protected:
    struct Reading {
        QList<std::pair<QString, QVariant>> storedBefore;
        QString title;
        bool hasImage = false;
    };

    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        awake();
        controller = std::make_unique<PreferencesViewController>(fakes.platform());
        controller->view();
    }

    void learnExternalAddress() {
        manager->updateExternalAddress();
        fakes.httpClient.replyBody(R"({"ip":"203.0.113.7","city":"Leeds"})");
        ASSERT_EQ(manager->externalAddress(), QStringLiteral("203.0.113.7"));
    }
    // What the status item looked like, and what was stored, when the lookup began.
    void recordReadings() {
        fakes.userDefaults.writes.clear();
        fakes.reachabilityProbe.onRead = [this] {
            readings.append({fakes.userDefaults.writes, item->title, item->hasImage});
        };
    }

    std::unique_ptr<PreferencesViewController> controller;
    QList<Reading> readings;
};

TEST_F(ShowAddressToggleTest, TurningOnStoresFirstThenLooksUpThenShowsTheKnownAddress) {
    learnExternalAddress();
    ASSERT_TRUE(item->hasImage);
    recordReadings();
    controller->showIpAddressInMenuCheckbox()->click();

    ASSERT_EQ(readings.size(), 1);
    const QList<std::pair<QString, QVariant>> stored{{settingskeys::kShowIpAddress, true}};
    EXPECT_EQ(readings[0].storedBefore, stored);
    EXPECT_TRUE(readings[0].hasImage) << "the status item was touched before the lookup";
    EXPECT_EQ(readings[0].title, QString());
    EXPECT_EQ(fakes.httpClient.pending.size(), 1u);
    EXPECT_EQ(item->title, QStringLiteral("203.0.113.7"));
    EXPECT_FALSE(item->hasImage);
}

TEST_F(ShowAddressToggleTest, TurningOffStoresFirstThenLooksUpThenShowsTheIcon) {
    fakes.userDefaults.values.insert(settingskeys::kShowIpAddress, true);
    learnExternalAddress();
    controller->showIpAddressInMenuCheckbox()->setCheckState(Qt::Checked);
    ASSERT_EQ(item->title, QStringLiteral("203.0.113.7"));
    recordReadings();
    controller->showIpAddressInMenuCheckbox()->click();

    ASSERT_EQ(readings.size(), 1);
    const QList<std::pair<QString, QVariant>> stored{{settingskeys::kShowIpAddress, false}};
    EXPECT_EQ(readings[0].storedBefore, stored);
    EXPECT_EQ(readings[0].title, QStringLiteral("203.0.113.7"));
    EXPECT_EQ(item->title, QString());
    EXPECT_TRUE(item->hasImage);
}

TEST_F(ShowAddressToggleTest, TurningOnWithoutAKnownAddressKeepsTheIcon) {
    fakes.reachabilityProbe.flags = ReachabilityFlags();  // offline
    controller->showIpAddressInMenuCheckbox()->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kShowIpAddress), QVariant(true));
    EXPECT_EQ(fakes.reachabilityProbe.reads, 1);
    EXPECT_EQ(item->title, QString());
    EXPECT_TRUE(item->hasImage);
}

// Settings that no status item follows (the controller runs in another store's program).
TEST_F(ShowAddressToggleTest, WithoutAStatusItemFollowingOnlyTheSettingIsStored) {
    FakePlatform other;
    PreferencesViewController alone(other.platform());
    alone.view();
    const QString titleBefore = item->title;
    alone.showIpAddressInMenuCheckbox()->click();
    EXPECT_EQ(other.userDefaults.writes.size(), 1);
    EXPECT_EQ(other.reachabilityProbe.reads, 0);
    EXPECT_EQ(fakes.reachabilityProbe.reads, 0);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    EXPECT_EQ(item->title, titleBefore);
}

TEST_F(ShowAddressToggleTest, TheIPv6BoxStartsFromTheSettingAndTheMenuFollowsItAtOnce) {
    EXPECT_EQ(controller->showIPv6AddressesCheckbox()->checkState(), Qt::Unchecked);
    fakes.interfaceLister.records = {ipv4(QStringLiteral("eth0"), QStringLiteral("192.0.2.10")),
                                     ipv6(QStringLiteral("eth0"), QStringLiteral("2001:db8::10"))};
    manager->updateLocalAddresses();
    ASSERT_EQ(manager->localAddressItems().size(), 2);

    controller->showIPv6AddressesCheckbox()->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kShowIPv6Addresses), QVariant(true));
    EXPECT_EQ(manager->localAddressItems().size(), 4);
    EXPECT_EQ(menuops::itemTitle(*manager->localAddressItems()[2]), QStringLiteral("2001:db8::10"));

    controller->showIPv6AddressesCheckbox()->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kShowIPv6Addresses), QVariant(false));
    EXPECT_EQ(manager->localAddressItems().size(), 2);

    // A new window starts from what is stored.
    fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = true;
    PreferencesViewController another(fakes.platform());
    another.view();
    EXPECT_EQ(another.showIPv6AddressesCheckbox()->checkState(), Qt::Checked);
}

TEST_F(ShowAddressToggleTest, TheVirtualInterfacesBoxStartsOffAndTheMenuFollowsItAtOnce) {
    QCheckBox* box = controller->hideVirtualInterfacesCheckbox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    fakes.interfaceLister.records = {
        ipv4(QStringLiteral("eth0"), QStringLiteral("192.0.2.10"), InterfaceKind::Ethernet),
        ipv4(QStringLiteral("docker0"), QStringLiteral("172.17.0.1"), InterfaceKind::Virtual)};
    manager->updateLocalAddresses();
    ASSERT_EQ(manager->localAddressItems().size(), 4);

    box->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kHideVirtualInterfaces),
              QVariant(true));
    ASSERT_EQ(manager->localAddressItems().size(), 2);
    EXPECT_EQ(menuops::itemTitle(*manager->localAddressItems()[0]),
              QStringLiteral("192.0.2.10 (Ethernet)"));

    box->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kHideVirtualInterfaces),
              QVariant(false));
    EXPECT_EQ(manager->localAddressItems().size(), 4);

    fakes.userDefaults.values[settingskeys::kHideVirtualInterfaces] = true;
    PreferencesViewController another(fakes.platform());
    another.view();
    EXPECT_EQ(another.hideVirtualInterfacesCheckbox()->checkState(), Qt::Checked);
}

TEST_F(ShowAddressToggleTest, TheLookupsBoxTurnsLookupsOffAndOnAtOnce) {
    auto* lookups =
        controller->view()->findChild<QCheckBox*>(QStringLiteral("externalLookupsCheckbox"));
    QComboBox* services = controller->lookupServiceCombo();
    ASSERT_NE(lookups, nullptr);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(lookups->checkState(), Qt::Checked) << "on until the user turns it off";
    EXPECT_TRUE(services->isEnabled());
    manager->updateExternalAddress();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);

    lookups->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kExternalLookups), QVariant(false));
    EXPECT_FALSE(services->isEnabled());
    EXPECT_TRUE(fakes.httpClient.pending.empty());
    EXPECT_EQ(menuops::itemTitle(*manager->externalAddressItems().value(0)),
              QStringLiteral("Lookups off"));

    const qsizetype asked = fakes.httpClient.requested.size();
    lookups->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kExternalLookups), QVariant(true));
    EXPECT_TRUE(services->isEnabled());
    // After the cancelled request the next waits out the restart spacing.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !fakes.httpClient.pending.empty(); }));
    EXPECT_EQ(fakes.httpClient.requested.size(), asked + 1);
}

// The lookup service choice, with the built-in services of the resource file behind it.
class LookupServiceChoiceTest : public ShowAddressToggleTest {
protected:
    void SetUp() override {
        StatusItemManagerFixture::SetUp();
        manager =
            std::make_unique<StatusItemManager>(fakes.platform(), builtInLookupServices(QUrl()));
        manager->setMenu(menu.get());
        awake();
    }

    QComboBox* combo() {
        controller = std::make_unique<PreferencesViewController>(fakes.platform(),
                                                                 manager->lookup()->serviceNames());
        controller->view();
        return controller->lookupServiceCombo();
    }

    static QStringList texts(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out.append(box->itemText(i));
        }
        return out;
    }
};

TEST_F(LookupServiceChoiceTest, OffersAutomaticThenEachServiceOverIPv4AndStoresTheChoice) {
    QComboBox* box = combo();
    EXPECT_EQ(texts(box), (QStringList{"Automatic", "ipinfo.io", "am.i.mullvad.net", "ipwho.is",
                                       "ifconfig.co"}));
    EXPECT_EQ(box->currentIndex(), 0) << "Automatic by default";
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty()) << "loading stores nothing";

    box->setCurrentIndex(3);
    emit box->activated(3);
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kLookupService),
              QVariant(QStringLiteral("ipwho.is")));

    // Counts from the next lookup: only the chosen service is asked.
    fakes.httpClient.requested.clear();
    manager->updateExternalAddress();
    EXPECT_EQ(fakes.httpClient.requested, QList<QUrl>{QUrl(QStringLiteral("https://ipwho.is/"))});
    fakes.httpClient.replyBody("{}", 500);
    EXPECT_TRUE(fakes.httpClient.pending.empty()) << "no fallback from a chosen service";

    emit box->activated(0);
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kLookupService), QVariant(QString()));
}

TEST_F(LookupServiceChoiceTest, AStoredNameStartsTheChoiceAndAGoneOneShowsAutomatic) {
    fakes.userDefaults.values[settingskeys::kLookupService] = QStringLiteral("ifconfig.co");
    EXPECT_EQ(combo()->currentText(), QStringLiteral("ifconfig.co"));

    fakes.userDefaults.values[settingskeys::kLookupService] = QStringLiteral("closed.example");
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Automatic"));
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty()) << "the stored name is left as it is";

    fakes.httpClient.requested.clear();
    manager->updateExternalAddress();
    EXPECT_EQ(fakes.httpClient.requested,
              QList<QUrl>{QUrl(QStringLiteral("https://ipinfo.io/json"))});
}

class PreferencesWindowTest : public ::testing::Test {
protected:
    FakePlatform fakes;
};

TEST_F(PreferencesWindowTest, TheWindowIsThePreferencesView) {
    AppDelegate delegate(fakes.platform());
    delegate.openPreferences();
    PreferencesViewController* viewController = delegate.preferences();
    ASSERT_NE(viewController, nullptr);
    EXPECT_TRUE(viewController->view()->isWindow());
    EXPECT_EQ(viewController->versionLabel()->text(),
              QStringLiteral("Tarnwick v") + QString::fromLatin1(buildconfig::kShortVersion));
}

TEST_F(PreferencesWindowTest, OpeningTwiceMakesOneWindowAndReadsTheStoresOnce) {
    AppDelegate delegate(fakes.platform());
    delegate.openPreferences();
    PreferencesViewController* viewController = delegate.preferences();
    ASSERT_NE(viewController, nullptr);
    QWidget* window = viewController->view();
    EXPECT_TRUE(window->isVisible());
    viewController->displayNotificationsCheckbox()->click();

    // Changed outside the window while it is closed: not shown until the next run.
    window->close();
    fakes.userDefaults.values.insert(settingskeys::kShowIpAddress, true);
    fakes.workspace.running = {app("org.tarnwick.TarnwickLauncher")};

    delegate.openPreferences();
    EXPECT_EQ(delegate.preferences(), viewController);
    EXPECT_EQ(viewController->view(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(viewController->displayNotificationsCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(viewController->showIpAddressInMenuCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(viewController->launchAtLoginCheckbox()->checkState(), Qt::Unchecked);
}

// The rules of the unexpected-address warning: they start from the settings, are greyed while
// the warning is off, and a list is stored once the user pauses or leaves it, never half typed.
class ExpectedAddressRulesPreferencesTest : public PreferencesViewControllerTest {
protected:
    QStringList stored(const QString& key) const {
        return fakes.userDefaults.values.value(key).toStringList();
    }
};

TEST_F(ExpectedAddressRulesPreferencesTest, TheRulesStartFromTheSettingsAndLoadingWritesNothing) {
    fakes.userDefaults.values[settingskeys::kExpectedOrganisations] =
        QStringList{QStringLiteral("Mullvad VPN AB"), QStringLiteral("Example, Inc.")};
    fakes.userDefaults.values[settingskeys::kExpectedAddressRanges] = QStringList{
        QStringLiteral("10.0.0.0/8"), QStringLiteral("bogus"), QStringLiteral("2001:db8::/129")};
    fakes.userDefaults.values[settingskeys::kExpectedWithVpnRoute] = true;
    fakes.userDefaults.writes.clear();
    PreferencesViewController& vc = load();
    EXPECT_EQ(vc.warnUnexpectedAddressCheckbox()->checkState(), Qt::Unchecked);
    EXPECT_EQ(vc.expectedWithVpnRouteCheckbox()->checkState(), Qt::Checked);
    EXPECT_EQ(vc.expectedOrganisationsEdit()->toPlainText(),
              QStringLiteral("Mullvad VPN AB\nExample, Inc."));
    EXPECT_EQ(vc.expectedCountriesEdit()->toPlainText(), QString());
    EXPECT_FALSE(vc.invalidAddressRangesLabel()->isHidden());
    EXPECT_EQ(vc.invalidAddressRangesLabel()->text(),
              QStringLiteral("Not an address range, left out: bogus, 2001:db8::/129"));
    for (QWidget* rule : {static_cast<QWidget*>(vc.expectedOrganisationsEdit()),
                          static_cast<QWidget*>(vc.expectedCountriesEdit()),
                          static_cast<QWidget*>(vc.expectedAddressRangesEdit()),
                          static_cast<QWidget*>(vc.expectedWithVpnRouteCheckbox())}) {
        EXPECT_FALSE(rule->isEnabled()) << qPrintable(rule->objectName());
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty());

    vc.warnUnexpectedAddressCheckbox()->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kWarnUnexpectedAddress),
              QVariant(true));
    EXPECT_TRUE(vc.expectedCountriesEdit()->isEnabled());
    vc.expectedWithVpnRouteCheckbox()->click();
    EXPECT_EQ(fakes.userDefaults.values.value(settingskeys::kExpectedWithVpnRoute),
              QVariant(false));

    // Fixed ranges take the warning away at once.
    vc.expectedAddressRangesEdit()->setPlainText(QStringLiteral("10.0.0.0/8\n2001:db8::/32"));
    EXPECT_TRUE(vc.invalidAddressRangesLabel()->isHidden());
}

TEST_F(ExpectedAddressRulesPreferencesTest, AListIsStoredAfterAPauseOrWhenLeft) {
    fakes.userDefaults.values[settingskeys::kWarnUnexpectedAddress] = true;
    PreferencesViewController& vc = load();
    vc.expectedCountriesEdit()->setPlainText(QStringLiteral(" SE \n\nNorway\n"));
    EXPECT_FALSE(fakes.userDefaults.values.contains(settingskeys::kExpectedCountries))
        << "not while typing";
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return fakes.userDefaults.values.contains(settingskeys::kExpectedCountries); }));
    EXPECT_EQ(stored(settingskeys::kExpectedCountries),
              (QStringList{QStringLiteral("SE"), QStringLiteral("Norway")}));

    vc.expectedOrganisationsEdit()->setPlainText(QStringLiteral("Mullvad VPN AB"));
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(vc.expectedOrganisationsEdit(), &leave);
    EXPECT_EQ(stored(settingskeys::kExpectedOrganisations),
              QStringList{QStringLiteral("Mullvad VPN AB")});

    // The window closing within the pause keeps what was typed.
    vc.expectedAddressRangesEdit()->setPlainText(QStringLiteral("203.0.113.0/24"));
    controller.reset();
    EXPECT_EQ(stored(settingskeys::kExpectedAddressRanges),
              QStringList{QStringLiteral("203.0.113.0/24")});
}

}  // namespace
