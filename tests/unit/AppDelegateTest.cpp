#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/MainInterface.h"
#include "app/SettingsKeys.h"
#include "app/Storyboard.h"
#include "app/WindowController.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    FakePlatform fakes;
    Storyboard storyboard{QStringLiteral("Main"), fakes.platform()};
    int instantiations = 0;

    void registerWindowController() {
        storyboard.registerController(QStringLiteral("PreferencesWindowController"),
                                      [this](const Platform&) -> std::unique_ptr<QObject> {
                                          ++instantiations;
                                          auto* window = new QWidget;
                                          window->resize(200, 100);
                                          return std::make_unique<WindowController>(window);
                                      });
    }
};

TEST_F(AppDelegateTest, LaunchingRegistersBothDefaultsAsFalseAndAsksForAlertsOnly) {
    AppDelegate delegate(fakes.platform(), storyboard);
    // Read before the registration: false all the same.
    EXPECT_FALSE(fakes.userDefaults.boolForKey(settingskeys::kShowIpAddress));
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(fakes.userDefaults.registered, (QVariantMap{{"showIpAddress", false},
                                                          {"displayNotifications", false},
                                                          {"alwaysShowDetails", false},
                                                          {"showIPv6Addresses", false}}));
    EXPECT_EQ(fakes.userDefaults.registered.value("showIpAddress").typeId(), QMetaType::Bool);
    // Registering stores nothing.
    EXPECT_TRUE(fakes.userDefaults.writes.isEmpty());
    EXPECT_EQ(fakes.notificationCenter.authorizationRequests,
              QList<int>{NotificationCenter::Alert});
}

TEST_F(AppDelegateTest, PreferencesWithoutAWindowControllerShowNothingAndTryAgain) {
    int calls = 0;
    storyboard.registerController(QStringLiteral("PreferencesWindowController"),
                                  [&calls](const Platform&) -> std::unique_ptr<QObject> {
                                      ++calls;
                                      return std::make_unique<QObject>();
                                  });
    AppDelegate delegate(fakes.platform(), storyboard);
    delegate.openPreferences();
    EXPECT_EQ(delegate.preferencesWindowController(), nullptr);
    delegate.openPreferences();
    EXPECT_EQ(calls, 2);
}

TEST_F(AppDelegateTest, PreferencesUnknownToTheStoryboardShowNothing) {
    AppDelegate delegate(fakes.platform(), storyboard);
    delegate.openPreferences();
    EXPECT_EQ(delegate.preferencesWindowController(), nullptr);
}

TEST_F(AppDelegateTest, OpeningTwiceCreatesOneControllerAndCentresEveryTime) {
    registerWindowController();
    AppDelegate delegate(fakes.platform(), storyboard);
    delegate.openPreferences();
    WindowController* first = delegate.preferencesWindowController();
    ASSERT_NE(first, nullptr);
    QWidget* window = first->window();
    EXPECT_TRUE(window->isVisible());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window->frameGeometry().center() - centre).manhattanLength(), 2);

    window->move(0, 0);
    delegate.openPreferences();
    EXPECT_EQ(delegate.preferencesWindowController(), first);
    EXPECT_EQ(instantiations, 1);
    EXPECT_LE((window->frameGeometry().center() - centre).manhattanLength(), 2);
    EXPECT_TRUE(window->isVisible());
}

TEST(MainInterfaceTest, WiresTheFixedItemsAndTheControllerAndDelegate) {
    FakePlatform fakes;
    Storyboard storyboard(QStringLiteral("Main"), fakes.platform());
    fakes.interfaceLister.records = {{"eth0", AddressFamily::IPv4, QStringLiteral("192.0.2.10"),
                                      false, InterfaceKind::Ethernet}};
    MainInterface main(fakes.platform(), storyboard, QUrl(QStringLiteral("https://lookup.test/")));
    main.load();
    EXPECT_EQ(applicationDelegate(), &main.delegate());
    EXPECT_EQ(main.delegate().statusItemManager(), &main.statusItemManager());
    EXPECT_EQ(main.statusItemManager().menu(), &main.menu());

    QStringList titles;
    for (QAction* action : main.menu().actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    }
    EXPECT_EQ(titles,
              (QStringList{"Local IP Addresses", "192.0.2.10 (Ethernet)", "Interface Name: eth0",
                           "---", "External IP Address", "---", "Refresh", "Check for Updates…",
                           "Preferences…", "---", "Quit Tarnwick"}));

    // The menu's opening and closing reach the controller.
    fakes.modifierKeys.modifiers = Qt::AltModifier;
    emit main.menu().aboutToShow();
    EXPECT_TRUE(main.statusItemManager().showHiddenItems());
    emit main.menu().aboutToHide();
    EXPECT_FALSE(main.statusItemManager().showHiddenItems());

    // Fixed items carry their actions.
    main.menu().actions().at(7)->trigger();
    EXPECT_EQ(fakes.updater.checks.size(), 1);
    // Refresh: the lookup the opening started is for the network as it was, so it goes and
    // another one takes its place.
    ASSERT_EQ(fakes.httpClient.pending.size(), 1u);
    const HttpClient::RequestId opening = fakes.httpClient.pending.front().id;
    main.menu().actions().at(6)->trigger();
    EXPECT_EQ(fakes.httpClient.cancelled, QList<HttpClient::RequestId>{opening});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return fakes.httpClient.pending.size() == 1u &&
               fakes.httpClient.pending.front().id != opening;
    }));
}

// Built without an update feed, "Check for Updates…" keeps its place in the menu but cannot be
// chosen; with one it can.
TEST(MainInterfaceTest, CheckForUpdatesIsEnabledOnlyWithAnUpdater) {
    for (const bool withUpdater : {true, false}) {
        FakePlatform fakes;
        fakes.withUpdater = withUpdater;
        Storyboard storyboard(QStringLiteral("Main"), fakes.platform());
        MainInterface main(fakes.platform(), storyboard,
                           QUrl(QStringLiteral("https://lookup.test/")));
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
                  main.menu().actions().size() - 4);  // Preferences…, a separator and Quit follow
    }
}

}  // namespace
