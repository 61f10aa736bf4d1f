// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/http/LookupServer.h"

#include <QStringList>

#include <iterator>

namespace testsupport {

// Runs a Python server script as a child process and learns its ports from the first line it
// prints. url() and the port getters mean something only after start() has returned true; caFile()
// names a file in the temporary directory that is handed to the script.
LookupServer::LookupServer() = default;

LookupServer::~LookupServer() = default;

bool LookupServer::start(QString* why) {
    // Clients in this process reach it on loopback directly, never through a proxy of the machine.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        qunsetenv(name);
    }
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary directory");
        return false;
    }
    // Making the certificates takes a moment; the ports are printed when it listens.
    QByteArray line;
    if (!process_.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(TARNWICK_LOOKUP_SERVER_SCRIPT), dir_.path()}, why)) {
        return false;
    }
    if (!process_.readLine(&line, std::chrono::seconds(30))) {
        *why = QStringLiteral("the server printed no port (its errors are on stderr)");
        return false;
    }
    const QStringList ports = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
    // In the order the script prints them; a port added there must go at the same place here.
    quint16* const targets[] = {&port_, &plainPort_, &silentHandshakePort_, &drippingHandshakePort_,
                                &dualStackPort_};
    for (qsizetype i = 0; i < qsizetype(std::size(targets)); ++i) {
        bool ok = false;
        *targets[i] = ports.value(i).toUShort(&ok);
        // A field that is missing or above 65535 fails here, but a printed 0 passes, which is how
        // dualStackPort() can be 0.
        if (!ok) {
            *why = QStringLiteral("the server printed no ports");
            return false;
        }
    }
    return true;
}

QUrl LookupServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path));
}

QString LookupServer::caFile() const {
    return dir_.filePath(QStringLiteral("ca.pem"));
}

}  // namespace testsupport
