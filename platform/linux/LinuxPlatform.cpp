#include "platform/linux/LinuxPlatform.h"

#include "BuildConfig.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/ReachabilityProbe.h"
#include "platform/linux/http/CurlHttpClient.h"
#include "platform/linux/http/SystemRequestHeaders.h"
#include "platform/linux/notifications/DBusNotificationCenter.h"
#include "platform/linux/system/ClipboardPasteboard.h"
#include "platform/linux/system/GetifaddrsInterfaceLister.h"
#include "platform/linux/system/PlistBundle.h"
#include "platform/linux/system/QtModifierKeys.h"
#include "platform/linux/system/SettingsUserDefaults.h"
#include "platform/linux/tray/TrayStatusItem.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

class TrayStatusBar final : public StatusBar {
public:
    std::unique_ptr<StatusItem> statusItemWithLength(double /*length*/) override {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            std::fprintf(stderr, "tarnwick: no status area found on this desktop; waiting for one\n");
        }
        return std::make_unique<TrayStatusItem>();
    }
};

// INTERIM until the rtnetlink monitor lands: one reading at start.
class StartupReachabilityMonitor final : public ReachabilityMonitor {
public:
    bool start() override {
        QTimer::singleShot(0, this, &ReachabilityMonitor::reachabilityChanged);
        return true;
    }
};

// INTERIM until the rtnetlink probe lands: a default route in /proc/net/route.
class ProcRouteProbe final : public ReachabilityProbe {
public:
    std::optional<ReachabilityFlags> readFlags() override {
        QFile routes(QStringLiteral("/proc/net/route"));
        if (!routes.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        routes.readLine();
        while (!routes.atEnd()) {
            const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
            if (fields.size() > 2 && fields[1] == "00000000" && fields[0] != "lo") {
                return ReachabilityFlags(ReachabilityFlag::Reachable);
            }
        }
        return ReachabilityFlags();
    }
};

CurlHttpClient::Options httpClientOptions(const Bundle& bundle) {
    const SystemRequestHeaders headers =
        systemRequestHeaders(bundle, QCoreApplication::arguments().value(0));
    CurlHttpClient::Options options;
    options.acceptEncoding = headers.acceptEncoding;
    options.acceptLanguage = headers.acceptLanguage;
    options.userAgent = headers.userAgent;
    return options;
}

}  // namespace

struct LinuxPlatform::Services {
    TrayStatusBar statusBar;
    SettingsUserDefaults userDefaults;
    DBusNotificationCenter notificationCenter{QStringLiteral("Tarnwick"),
                                              QString::fromLatin1(buildconfig::kBundleIdentifier)};
    ProcRouteProbe reachabilityProbe;
    GetifaddrsInterfaceLister interfaceLister;
    QtModifierKeys modifierKeys;
    ClipboardPasteboard pasteboard;
    PlistBundle mainBundle{PlistBundle::bundlePathOfExecutable(QCoreApplication::applicationFilePath())};
    // After the bundle: its values go into the request headers.
    CurlHttpClient httpClient{httpClientOptions(mainBundle)};
};

LinuxPlatform::LinuxPlatform() : services_(std::make_unique<Services>()) {
    Services& s = *services_;
    platform_.statusBar = &s.statusBar;
    platform_.userDefaults = &s.userDefaults;
    platform_.notificationCenter = &s.notificationCenter;
    platform_.reachabilityProbe = &s.reachabilityProbe;
    platform_.makeReachabilityMonitor = [](QString*) -> std::unique_ptr<ReachabilityMonitor> {
        return std::make_unique<StartupReachabilityMonitor>();
    };
    platform_.interfaceLister = &s.interfaceLister;
    platform_.httpClient = &s.httpClient;
    platform_.modifierKeys = &s.modifierKeys;
    platform_.pasteboard = &s.pasteboard;
    platform_.mainBundle = &s.mainBundle;
}

LinuxPlatform::~LinuxPlatform() = default;
