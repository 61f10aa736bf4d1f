#include "app/AppDelegate.h"

#include "app/SettingsKeys.h"
#include "app/Storyboard.h"
#include "app/WindowController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "statusmenu/StatusItemManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

AppDelegate::AppDelegate(const Platform& platform, const Storyboard& mainStoryboard,
                         QObject* parent)
    : QObject(parent), platform_(platform), mainStoryboard_(mainStoryboard) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    registerDefaultSettings();
    // The answer is not kept: the desktop decides whether a notification is shown.
    platform_.notificationCenter->requestAuthorization(NotificationCenter::Alert,
                                                       [](bool, const QString&) {});
}

void AppDelegate::registerDefaultSettings() {
    platform_.userDefaults->registerDefaults({
        {settingskeys::kShowIpAddress, false},
        {settingskeys::kDisplayNotifications, false},
        {settingskeys::kAlwaysShowDetails, false},
        {settingskeys::kShowIPv6Addresses, false},
    });
}

void AppDelegate::openPreferences(QObject* /*sender*/) {
    showPreferencesWindow();
}

void AppDelegate::showPreferencesWindow() {
    if (!preferencesWindowController_) {
        std::unique_ptr<QObject> controller = mainStoryboard_.instantiateControllerWithIdentifier(
            QStringLiteral("PreferencesWindowController"));
        if (auto* windowController = qobject_cast<WindowController*>(controller.get())) {
            controller.release();
            preferencesWindowController_.reset(windowController);
        }
    }
    if (!preferencesWindowController_) {
        return;
    }
    preferencesWindowController_->showWindow(this);
    QWidget* window = preferencesWindowController_->window();
    if (!window) {
        return;
    }
    // Centred on every opening, also when it was open already or had been moved.
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->raise();
    window->activateWindow();
}
