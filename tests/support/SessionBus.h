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
    // Who may connect: this user alone, as on a real session bus, or any user of the machine
    // (for a test that needs a caller of another user; the socket's folder is opened to all).
    enum class Callers { ThisUser, AnyUser };

    explicit PrivateSessionBus(Callers callers = Callers::ThisUser);
    ~PrivateSessionBus();

    bool start(QString* why);
    const QString& address() const { return address_; }
    qint64 pid() const;

private:
    Callers callers_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

}  // namespace testsupport
