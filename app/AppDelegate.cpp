// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/ProgramWindows.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "history/HistoryWindow.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "preferences/PreferencesViewController.h"
#include "settings/SettingsKeys.h"
#include "statusitem/StatusAreaNotice.h"
#include "statusitem/StatusItemManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

AppDelegate::AppDelegate(const Platform& platform, QObject* parent)
    : QObject(parent), platform_(platform) {}

// Defined here, where both window classes are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete one.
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
        prepareProgramWindow(*preferences_->view(), programIcon(platform_.mainBundle));
    }
    QWidget* window = preferences_->view();
    window->show();
    centreOnScreen(*window);
    // A window manager frames a window a moment after it is shown: once it has, the frame is
    // what is centred, so that the title bar is on the free area too.
    if (window->frameGeometry() == window->geometry()) {
        window->installEventFilter(this);
    }
    window->raise();
    window->activateWindow();
}

void AppDelegate::centreOnScreen(QWidget& window) {
    // Centred on every opening, also when it was open already or had been moved; a window
    // taller or wider than the free area keeps its title bar on the screen.
    if (QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        QRect frame = window.frameGeometry();
        frame.moveCenter(available.center());
        frame.moveTopLeft(
            {std::max(frame.left(), available.left()), std::max(frame.top(), available.top())});
        window.move(frame.topLeft());
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWidget*>(watched);
    if (window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        window->frameGeometry() != window->geometry()) {
        window->removeEventFilter(this);
        centreOnScreen(*window);
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::openHistory() {
    if (!platform_.addressHistory || !platform_.pasteboard) {
        return;
    }
    if (!history_) {
        history_ =
            std::make_unique<HistoryWindow>(*platform_.addressHistory, *platform_.pasteboard);
        prepareProgramWindow(*history_, programIcon(platform_.mainBundle));
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
}
