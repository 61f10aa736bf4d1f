// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/SpawnedProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace testsupport {

// lookup_server.py: a local HTTPS server with a throw-away CA, on 127.0.0.1 and a free port
// (and beside it a plain HTTP one, two that stall the TLS handshake and one on both loopback
// addresses).
// Stopped (by its PID) when the object goes.
class LookupServer {
public:
    LookupServer();
    ~LookupServer();
    LookupServer(const LookupServer&) = delete;
    LookupServer& operator=(const LookupServer&) = delete;

    // Also clears the proxy variables of this process.
    bool start(QString* why);
    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    quint16 port() const { return port_; }
    // The same answers without TLS.
    quint16 plainPort() const { return plainPort_; }
    // Read the client's hello and never answer; or answer with a handshake record that comes
    // one byte a second.
    quint16 silentHandshakePort() const { return silentHandshakePort_; }
    quint16 drippingHandshakePort() const { return drippingHandshakePort_; }
    // HTTPS on 127.0.0.1 and ::1 with this one port number; 0 when ::1 could not be had.
    quint16 dualStackPort() const { return dualStackPort_; }
    // The CA that signed the server's certificate.
    QString caFile() const;

private:
    QTemporaryDir dir_;
    SpawnedProcess process_;
    quint16 port_ = 0;
    quint16 plainPort_ = 0;
    quint16 silentHandshakePort_ = 0;
    quint16 drippingHandshakePort_ = 0;
    quint16 dualStackPort_ = 0;
};

}  // namespace testsupport
