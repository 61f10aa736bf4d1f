// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxPlatform.h"

#include "BuildConfig.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/linux/HeadlessPlatform.h"
#include "platform/linux/autostart/XdgAutostartLoginItems.h"
#include "platform/linux/clipboard/PasteboardChoice.h"
#include "platform/linux/dbusapi/BusStatusPublisher.h"
#include "platform/linux/flags/FolderFlagImages.h"
#include "platform/linux/gnomeshell/GnomeShellStatusArea.h"
#include "platform/linux/login/LogindSystemSleep.h"
#include "platform/linux/notifications/DBusNotificationCenter.h"
#include "platform/linux/notifications/NotificationIcon.h"
#include "platform/linux/session/BusWorkspace.h"
#include "platform/linux/sni/DesktopPanelHost.h"
#include "platform/linux/statusitem/DesktopStatusItem.h"
#include "platform/linux/system/QtModifierKeys.h"
#include "platform/linux/updater/FeedUpdater.h"
#include "platform/linux/updater/UpdateDialogs.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

struct LinuxPlatform::Services {
    explicit Services(const SingleInstance* instance)
        : statusBar(QString::fromLatin1(buildconfig::kBundleIdentifier), instance) {}

    DesktopStatusBar statusBar;
    // The network, the lookups, the settings and the bundle, as a command has them too.
    HeadlessPlatform headless;
    // The icon the desktop entry names, so that servers that do not read the entry show it too.
    DBusNotificationCenter notificationCenter{
        QStringLiteral("Tarnwick"), QString::fromLatin1(buildconfig::kBundleIdentifier),
        notificationIcon(QString::fromLatin1(buildconfig::kBundleIdentifier),
                         headless.platform().mainBundle->imageNamed(QStringLiteral("Icon")))};
    QtModifierKeys modifierKeys;
    // Data-control, Qt's clipboard or the address window, as this session allows.
    std::unique_ptr<Pasteboard> pasteboard = makeSessionPasteboard();
    BusWorkspace workspace;
    // On the session bus from the start, so that it is there once the program's name is.
    BusStatusPublisher statusPublisher;
    XdgAutostartLoginItems loginItems{*headless.platform().mainBundle};
    LogindSystemSleep systemSleep;
    FolderFlagImages flagImages{usualFlagFolders()};
    // GNOME Shell draws the status item only through its AppIndicator extension.
    GnomeShellStatusArea statusAreaShell{qEnvironmentVariable("XDG_CURRENT_DESKTOP")};
    DesktopPanelHost panelHost;
    // Only when the build names a release feed; after the HTTP client, which it uses.
    std::unique_ptr<FeedUpdater> updater;
    std::unique_ptr<UpdateDialogs> updateDialogs;
};

LinuxPlatform::LinuxPlatform(const SingleInstance* instance)
    : services_(std::make_unique<Services>(instance)) {
    Services& s = *services_;
    platform_ = s.headless.platform();
    platform_.statusBar = &s.statusBar;
    platform_.notificationCenter = &s.notificationCenter;
    platform_.modifierKeys = &s.modifierKeys;
    platform_.pasteboard = s.pasteboard.get();
    platform_.workspace = &s.workspace;
    platform_.loginItems = &s.loginItems;
    platform_.statusPublisher = &s.statusPublisher;
    platform_.systemSleep = &s.systemSleep;
    platform_.flagImages = &s.flagImages;
    platform_.statusAreaShell = &s.statusAreaShell;
    platform_.panelHost = &s.panelHost;
    const QString feedUrl = QString::fromUtf8(buildconfig::kUpdateFeedUrl);
    if (!feedUrl.isEmpty()) {
        const QString version =
            platform_.mainBundle
                ->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
                .value_or(QString::fromLatin1(buildconfig::kShortVersion));
        s.updater = std::make_unique<FeedUpdater>(QUrl(feedUrl), version, *platform_.httpClient);
        s.updateDialogs = std::make_unique<UpdateDialogs>(*s.updater);
        QTimer::singleShot(0, s.updater.get(), &FeedUpdater::startScheduledChecks);
        platform_.sharedUpdater = s.updater.get();
    }
}

LinuxPlatform::~LinuxPlatform() = default;
