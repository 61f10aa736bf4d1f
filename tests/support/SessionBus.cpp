// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SessionBus.h"

#include <QFile>
#include <QProcess>

#include <signal.h>

namespace testsupport {

PrivateSessionBus::PrivateSessionBus(Callers callers, Role role) : callers_(callers), role_(role) {}

PrivateSessionBus::~PrivateSessionBus() {
    if (daemon_ && daemon_->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(daemon_->processId()), SIGTERM);
        if (!daemon_->waitForFinished(3000)) {
            daemon_->kill();
            daemon_->waitForFinished(3000);
        }
    }
}

qint64 PrivateSessionBus::pid() const {
    return daemon_ ? daemon_->processId() : 0;
}

bool PrivateSessionBus::start(QString* why) {
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary directory");
        return false;
    }
    const bool anyUser = callers_ == Callers::AnyUser;
    const bool system = role_ == Role::System;
    if (anyUser &&
        !QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther)) {
        *why = QStringLiteral("cannot open ") + dir_.path() + QStringLiteral(" to other users");
        return false;
    }
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write ") + config;
        return false;
    }
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>%3</type><listen>unix:dir=%1</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">%2"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(dir_.path(), anyUser ? QStringLiteral("<allow user=\"*\"/>") : QString(),
                        system ? QStringLiteral("system") : QStringLiteral("session"))
                   .toUtf8());
    file.close();

    daemon_ = std::make_unique<QProcess>();
    daemon_->setProcessChannelMode(QProcess::SeparateChannels);
    daemon_->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!daemon_->waitForStarted(10000)) {
        *why = QStringLiteral("dbus-daemon did not start: ") + daemon_->errorString();
        return false;
    }
    while (!daemon_->canReadLine()) {
        if (!daemon_->waitForReadyRead(10000)) {
            *why = QStringLiteral("dbus-daemon printed no address");
            return false;
        }
    }
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    qputenv(system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    return true;
}

}  // namespace testsupport
