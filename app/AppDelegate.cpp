// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "externaladdress/ExternalAddressLookup.h"
#include "history/HistoryWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusAreaNotice.h"
#include "statusitem/StatusItemManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

AppDelegate::AppDelegate(const Platform& platform, QObject* parent)
    : QObject(parent), platform_(platform) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::start() {
    registerDefaultSettings();
    // The answer is not kept: the desktop decides whether a notification is shown.
    platform_.notificationCenter->requestAuthorization(NotificationCenter::Alert,
                                                       [](bool, const QString&) {});
    if (platform_.statusAreaShell && !statusAreaNotice_) {
        statusAreaNotice_ = std::make_unique<StatusAreaNotice>(
            *platform_.statusAreaShell, *platform_.notificationCenter, *platform_.userDefaults,
            std::make_unique<LookupTimer>());
        statusAreaNotice_->start();
    }
}

void AppDelegate::registerDefaultSettings() {
    platform_.userDefaults->registerDefaults({
        {settingskeys::kShowIpAddress, false},
        {settingskeys::kDisplayNotifications, false},
        {settingskeys::kAlwaysShowDetails, false},
        {settingskeys::kShowIPv6Addresses, false},
        {settingskeys::kHideVirtualInterfaces, false},
        {settingskeys::kExternalLookups, true},
        {settingskeys::kWarnUnexpectedAddress, false},
        {settingskeys::kExpectedWithVpnRoute, false},
        {settingskeys::kLocationDatabase, false},
        {settingskeys::kLocationDatabasePath, QString()},
        {settingskeys::kKeepHistory, true},
        {settingskeys::kShowCountryFlag, false},
        {settingskeys::kStatusAreaNoticeDismissed, false},
    });
}

void AppDelegate::openPreferences() {
    if (!preferences_) {
        const QStringList services =
            statusItemManager_ ? statusItemManager_->lookup()->serviceNames() : QStringList();
        preferences_ = std::make_unique<PreferencesViewController>(platform_, services);
    }
    QWidget* window = preferences_->view();
    window->show();
    // Centred on every opening, also when it was open already or had been moved.
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->raise();
    window->activateWindow();
}

void AppDelegate::openHistory() {
    if (!platform_.addressHistory || !platform_.pasteboard) {
        return;
    }
    if (!history_) {
        history_ =
            std::make_unique<HistoryWindow>(*platform_.addressHistory, *platform_.pasteboard);
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
}
