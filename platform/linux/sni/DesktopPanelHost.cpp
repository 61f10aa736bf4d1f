// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/DesktopPanelHost.h"

#include "platform/linux/sni/LabelHosts.h"
#include "platform/linux/sni/SniStatusItem.h"

#include <QDBusMessage>

namespace {

// Only the bus itself is asked, which answers at once; a bus that does not is not waited for.
constexpr int kBusTimeoutMs = 1000;

}  // namespace

DesktopPanelHost::DesktopPanelHost(QDBusConnection connection)
    : connection_(std::move(connection)) {}

PanelHost::Kind DesktopPanelHost::kind() const {
    std::optional<QString> watcher;
    if (connection_.isConnected()) {
        QDBusMessage question = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        question << QString::fromLatin1(SniStatusItem::kWatcherService);
        const QDBusMessage reply = connection_.call(question, QDBus::Block, kBusTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            watcher = executableName(reply.arguments().constFirst().toUInt());
        }
    }
    return panelHostOf(watcher, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}
