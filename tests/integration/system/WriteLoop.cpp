// SPDX-License-Identifier: GPL-3.0-or-later
// Writes one of two contents over and over through the program's own writers until it is
// killed. Prints "ready" once the first write is complete.
//   tarnwick_write_loop settings FILE
//   tarnwick_write_loop autostart DIRECTORY BUNDLE_A BUNDLE_B
#include "tests/integration/system/WriteLoop.h"
#include "platform/linux/autostart/XdgAutostartLoginItems.h"
#include "platform/linux/system/PlistBundle.h"
#include "platform/linux/system/SettingsUserDefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <functional>

namespace {

int loop(const std::function<bool(int)>& write) {
    for (unsigned long i = 0;; ++i) {
        if (!write(static_cast<int>(i % 2))) {
            std::fprintf(stderr, "write %lu failed\n", i);
            return 1;
        }
        if (i == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("settings")) {
        SettingsUserDefaults defaults(args.at(2));
        const QVariantMap fixed = writeloop::fixedValues();
        for (auto it = fixed.cbegin(); it != fixed.cend(); ++it) {
            const QVariant stored = defaults.value(it.key());
            if (!stored.isValid() || defaults.boolValue(it.key()) != it.value().toBool()) {
                defaults.setValue(it.key(), it.value());
            }
        }
        const QString values[] = {writeloop::bulkValue(0), writeloop::bulkValue(1)};
        return loop([&](int which) {
            defaults.setValue(writeloop::kBulkKey, values[which]);
            return true;
        });
    }
    if (args.size() == 5 && args.at(1) == QLatin1String("autostart")) {
        const PlistBundle first(args.at(3));
        const PlistBundle second(args.at(4));
        // Not connected: disabling, which needs the bus, is never asked for.
        XdgAutostartLoginItems writers[] = {
            XdgAutostartLoginItems(first, args.at(2), QDBusConnection(QStringLiteral("none"))),
            XdgAutostartLoginItems(second, args.at(2), QDBusConnection(QStringLiteral("none")))};
        return loop([&](int which) {
            return writers[which].setEnabled(QStringLiteral("org.tarnwick.TarnwickLauncher"), true);
        });
    }
    std::fprintf(stderr, "usage: %s settings FILE | autostart DIRECTORY BUNDLE_A BUNDLE_B\n",
                 argv[0]);
    return 2;
}
