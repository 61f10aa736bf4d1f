// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QProcess;

namespace testsupport {

// A private session bus of our own (dbus-daemon, no service activation), made the session bus
// of this process: start it before anything touches QDBusConnection::sessionBus(). The daemon
// is stopped when the object goes.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    bool start(QString* why);
    const QString& address() const { return address_; }
    qint64 pid() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

}  // namespace testsupport
