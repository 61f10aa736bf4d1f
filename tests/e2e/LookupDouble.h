// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace e2e {

class DesktopHarness;

// A lookup service in the program's services.json, served inside the harness's network: for
// the processes of this test alone (the harness's mount namespace), the service's host name
// resolves to 127.0.0.1, the system's CA store is the double's throw-away CA, and a default
// route makes the network reachable. The program itself is the one users run, unchanged.
class LookupDouble {
public:
    explicit LookupDouble(DesktopHarness& harness) : harness_(harness) {}
    // The files it laid over the system's go with the harness's folder: a later test of the same
    // process, whose namespace starts as a copy of these mounts, must find the system's again.
    ~LookupDouble();
    LookupDouble(const LookupDouble&) = delete;
    LookupDouble& operator=(const LookupDouble&) = delete;

    // After the harness entered its network.
    bool start(QString* why);

    // What every request gets from now on, and how long it waits first.
    void setReply(const QByteArray& body);
    void setDelay(double seconds);

    // {"requests", "answered", "in_flight", "max_in_flight", "connections"} so far.
    QJsonObject log() const;
    int requests() const;
    int answered() const;

private:
    QString path(const QString& name) const;

    DesktopHarness& harness_;
    QStringList mounted_;  // the targets it bound over, in order
};

}  // namespace e2e
