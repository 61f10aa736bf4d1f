// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QProcess;

namespace testsupport {

// A private session bus of our own (dbus-daemon, no service activation), made the session bus
// of this process: start it before anything touches QDBusConnection::sessionBus(). As the
// system bus, it is made that of this process in the same way (QDBusConnection::systemBus()).
// The daemon is stopped when the object goes.
class PrivateSessionBus {
public:
    // Who may connect: this user alone, as on a real session bus, or any user of the machine
    // (for a test that needs a caller of another user; the socket's folder is opened to all).
    enum class Callers { ThisUser, AnyUser };

    // Which of this process's buses it becomes.
    enum class Role { Session, System };

    explicit PrivateSessionBus(Callers callers = Callers::ThisUser, Role role = Role::Session);
    ~PrivateSessionBus();

    bool start(QString* why);
    const QString& address() const { return address_; }
    qint64 pid() const;

private:
    Callers callers_;
    Role role_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

}  // namespace testsupport
