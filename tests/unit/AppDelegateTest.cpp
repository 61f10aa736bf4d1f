// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/MainInterface.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/FakeLookupTimer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

TEST(AppDelegateTest, LaunchingRegistersTheDefaultsAndAsksForAlertsOnly) {
    FakePlatform fakes;
    AppDelegate delegate(fakes.platform());
    // Read before the registration: false all the same.
    EXPECT_FALSE(fakes.userDefaults.boolValue(settingskeys::kShowIpAddress));
    delegate.start();
    EXPECT_EQ(fakes.userDefaults.registered, (QVariantMap{{"showIpAddress", false},
                                                          {"displayNotifications", false},
                                                          {"alwaysShowDetails", false},
                                                          {"showIPv6Addresses", false},
                                                          {"hideVirtualInterfaces", false},
                                                          {"externalLookups", true},
                                                          {"warnUnexpectedAddress", false},
                                                          {"expectedWithVpnRoute", false},
                                                          {"locationDatabase", false},
                                                          {"locationDatabasePath", QString()},
                                                          {"keepHistory", true},
                                                          {"showCountryFlag", false},
                                                          {"statusAreaNoticeDismissed", false}}));
    EXPECT_EQ(fakes.userDefaults.registered.value("showIpAddress").typeId(), QMetaType::Bool);
    // Registering stores nothing.
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty());
    EXPECT_EQ(fakes.notificationCenter.authorizationRequests,
              QList<int>{NotificationCenter::Alert});
}

TEST(AppDelegateTest, OpeningTwiceCreatesOneWindowAndCentresItEveryTime) {
    FakePlatform fakes;
    AppDelegate delegate(fakes.platform());
    EXPECT_EQ(delegate.preferences(), nullptr) << "nothing is made before it is asked for";
    delegate.openPreferences();
    PreferencesViewController* first = delegate.preferences();
    ASSERT_NE(first, nullptr);
    QWidget* window = first->view();
    EXPECT_TRUE(window->isVisible());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window->frameGeometry().center() - centre).manhattanLength(), 2);

    window->move(0, 0);
    delegate.openPreferences();
    EXPECT_EQ(delegate.preferences(), first);
    EXPECT_EQ(first->view(), window);
    EXPECT_LE((window->frameGeometry().center() - centre).manhattanLength(), 2);
    EXPECT_TRUE(window->isVisible());
}

TEST(AppDelegateTest, ThePreferencesOfferTheServicesOfTheManagersLookup) {
    FakePlatform fakes;
    StatusItemManager manager(fakes.platform(), builtInLookupServices(QUrl()));
    AppDelegate delegate(fakes.platform());
    delegate.setStatusItemManager(&manager);
    delegate.openPreferences();
    ASSERT_NE(delegate.preferences(), nullptr);
    const QComboBox* combo = delegate.preferences()->lookupServiceCombo();
    ASSERT_EQ(combo->count(), manager.lookup()->serviceNames().size() + 1);
    EXPECT_EQ(combo->itemText(1), manager.lookup()->serviceNames().value(0));
}

TEST(MainInterfaceTest, WiresTheFixedItemsAndTheControllerAndDelegate) {
    FakePlatform fakes;
    fakes.interfaceLister.records = {{"eth0", AddressFamily::IPv4, QStringLiteral("192.0.2.10"),
                                      false, InterfaceKind::Ethernet}};
    MainInterface main(fakes.platform(), QUrl(QStringLiteral("https://lookup.test/")));
    main.load();
    EXPECT_EQ(main.delegate().statusItemManager(), &main.statusItemManager());
    EXPECT_EQ(main.statusItemManager().menu(), &main.menu());

    QStringList titles;
    for (QAction* action : main.menu().actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    EXPECT_EQ(titles,
              (QStringList{"Local IP Addresses", "192.0.2.10 (Ethernet)", "Interface Name: eth0",
                           "---", "External IP Address", "---", "Refresh", "Check for Updates…",
                           "Preferences…", "History…", "---", "Quit Tarnwick"}));

    // The menu's opening and closing reach the controller.
    testsupport::FakeLookupClock clock;
    testsupport::FakeLookupTimer timer(clock);
    main.statusItemManager().lookup()->setTimer(&timer);
    fakes.modifierKeys.modifiers = Qt::AltModifier;
    emit main.menu().aboutToShow();
    EXPECT_TRUE(main.statusItemManager().showHiddenItems());
    emit main.menu().aboutToHide();
    EXPECT_FALSE(main.statusItemManager().showHiddenItems());

    // Fixed items carry their actions (the opening's lookup put "Looking up…" before them).
    const auto fixedItem = [&main](const QString& text) {
        for (QAction* action : main.menu().actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
        return main.menu().actions().constLast();
    };
    fixedItem(QStringLiteral("Check for Updates…"))->trigger();
    EXPECT_EQ(fakes.updater.checks.size(), 1);
    // Refresh: the lookup the opening started a while ago may be for the network as it was,
    // so it goes and another one takes its place.
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    const HttpClient::RequestId opening = fakes.httpClient.pending.front().id;
    clock.advance(ExternalAddressLookup::kRefreshJoinAge);
    fixedItem(QStringLiteral("Refresh"))->trigger();
    EXPECT_EQ(fakes.httpClient.cancelled, QList<HttpClient::RequestId>{opening});
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    EXPECT_NE(fakes.httpClient.pending.front().id, opening);

    // "Preferences…" opens the window, made at that moment.
    ASSERT_EQ(main.delegate().preferences(), nullptr);
    fixedItem(QStringLiteral("Preferences…"))->trigger();
    ASSERT_NE(main.delegate().preferences(), nullptr);
    EXPECT_TRUE(main.delegate().preferences()->view()->isVisible());
}

// Built without an update feed, "Check for Updates…" keeps its place in the menu but cannot be
// chosen; with one it can.
TEST(MainInterfaceTest, CheckForUpdatesIsEnabledOnlyWithAnUpdater) {
    for (const bool withUpdater : {true, false}) {
        FakePlatform fakes;
        fakes.withUpdater = withUpdater;
        MainInterface main(fakes.platform(), QUrl(QStringLiteral("https://lookup.test/")));
        main.load();
        QAction* check = nullptr;
        for (QAction* action : main.menu().actions()) {
            if (action->text() == QStringLiteral("Check for Updates…")) {
                check = action;
            }
        }
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->isEnabled(), withUpdater);
        EXPECT_EQ(main.menu().actions().indexOf(check),
                  main.menu().actions().size() - 5);  // Preferences…, History…, a separator
                                                      // and Quit follow
    }
}

}  // namespace
