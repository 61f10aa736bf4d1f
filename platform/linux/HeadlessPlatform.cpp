// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/HeadlessPlatform.h"

#include "platform/linux/geo/LocationDatabaseFiles.h"
#include "platform/linux/geo/MaxMindLocationDatabase.h"
#include "platform/linux/history/FileAddressHistory.h"
#include "platform/linux/http/BundledHttpClient.h"
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "platform/linux/system/PlistBundle.h"
#include "platform/linux/system/SettingsUserDefaults.h"

#include <QCoreApplication>

struct HeadlessPlatform::Services {
    SettingsUserDefaults userDefaults;
    NetlinkReachabilityProbe reachabilityProbe;
    // A menu opening or Refresh reads what a network change does, the address in use too.
    NetlinkInterfaceLister interfaceLister;
    PlistBundle mainBundle{
        InfoPlistBundle::bundlePathOfExecutable(QCoreApplication::applicationFilePath())};
    // After the bundle: its values go into the request headers.
    FetchProcessHttpClient httpClient{bundledHttpClientOptions(mainBundle)};
    // Opened only when the settings ask for it.
    MaxMindLocationDatabase locationDatabase{usualLocationDatabaseFolders()};
    FileAddressHistory addressHistory;
};

HeadlessPlatform::HeadlessPlatform() : services_(std::make_unique<Services>()) {
    Services& s = *services_;
    platform_.userDefaults = &s.userDefaults;
    platform_.reachabilityProbe = &s.reachabilityProbe;
    platform_.makeReachabilityMonitor = [](QString* error) -> std::unique_ptr<ReachabilityMonitor> {
        return NetlinkReachabilityMonitor::create(error);
    };
    platform_.interfaceLister = &s.interfaceLister;
    platform_.httpClient = &s.httpClient;
    platform_.mainBundle = &s.mainBundle;
    platform_.locationDatabase = &s.locationDatabase;
    platform_.addressHistory = &s.addressHistory;
}

HeadlessPlatform::~HeadlessPlatform() = default;
