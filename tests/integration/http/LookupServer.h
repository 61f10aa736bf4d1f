#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

class QProcess;

namespace testsupport {

// lookup_server.py: a local HTTPS server with a throw-away CA, on 127.0.0.1 and a free port
// (and a plain HTTP one beside it).
// Stopped (by its PID) when the object goes.
class LookupServer {
public:
    LookupServer();
    ~LookupServer();
    LookupServer(const LookupServer&) = delete;
    LookupServer& operator=(const LookupServer&) = delete;

    bool start(QString* why);
    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    quint16 port() const { return port_; }
    // The same answers without TLS.
    quint16 plainPort() const { return plainPort_; }
    // The CA that signed the server's certificate.
    QString caFile() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    quint16 plainPort_ = 0;
};

}  // namespace testsupport
