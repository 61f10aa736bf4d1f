// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fakes/Fakes.h"

#include "platform/linux/icons/IconFileNames.h"
#include "platform/linux/icons/IconSizes.h"

BundleImage FakeBundle::imageNamed(const QString& name) const {
    if (!hasIcon || (name != QLatin1String("Icon") && name != QLatin1String("AttentionIcon"))) {
        return {};
    }
    const QString resources =
        QStringLiteral(TARNWICK_TEST_BUILD_DIR "/Tarnwick.app/Contents/Resources/");
    BundleImage::Files plain;
    BundleImage::Files asTemplate;
    for (const int size : kIconPixmapSizes) {
        plain.insert(size, resources + iconFileName(name, size, false));
        asTemplate.insert(size, resources + iconFileName(name, size, true));
    }
    return {plain, asTemplate};
}

// Out of line: inlined into a test body, GCC's -Wnull-dereference could not tell that the
// monitor the test reaches through its fixture is there.
void FakeReachabilityMonitor::postChange() {
    NetworkSnapshot snapshot;
    if (flagsSource) {
        snapshot.flags = *flagsSource;
    }
    if (addressesSource) {
        snapshot.addresses = *addressesSource;
    }
    postChange(snapshot);
}

Platform FakePlatform::platform() {
    Platform p;
    p.statusBar = &statusBar;
    p.userDefaults = &userDefaults;
    p.notificationCenter = &notificationCenter;
    p.reachabilityProbe = &reachabilityProbe;
    p.makeReachabilityMonitor = [this](QString* error) -> std::unique_ptr<ReachabilityMonitor> {
        if (monitorCreationFails) {
            *error = QStringLiteral("Address family not supported by protocol");
            return nullptr;
        }
        auto monitor = std::make_unique<FakeReachabilityMonitor>();
        monitor->flagsSource = &reachabilityProbe.flags;
        monitor->addressesSource = &interfaceLister.records;
        lastMonitor = monitor.get();
        return monitor;
    };
    p.interfaceLister = &interfaceLister;
    p.httpClient = &httpClient;
    p.modifierKeys = &modifierKeys;
    p.pasteboard = &pasteboard;
    p.mainBundle = &mainBundle;
    p.workspace = &workspace;
    p.loginItems = &loginItems;
    p.sharedUpdater = withUpdater ? &updater : nullptr;
    p.statusPublisher = withStatusPublisher ? &statusPublisher : nullptr;
    p.locationDatabase = &locationDatabase;
    p.addressHistory = &addressHistory;
    p.systemSleep = &systemSleep;
    p.flagImages = &flagImages;
    p.statusAreaShell = withStatusAreaShell ? &statusAreaShell : nullptr;
    p.panelHost = &panelHost;
    return p;
}
