#pragma once

#include <QString>

namespace settingskeys {
// The status item shows the external address as its title instead of the icon.
inline const QString kShowIpAddress = QStringLiteral("showIpAddress");
// A notification is posted when the external address changes.
inline const QString kDisplayNotifications = QStringLiteral("displayNotifications");
}  // namespace settingskeys
