#include "tests/integration/http/LookupServer.h"

#include <QProcess>
#include <QStringList>

#include <iterator>

#include <signal.h>

namespace testsupport {

LookupServer::LookupServer() = default;

LookupServer::~LookupServer() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

bool LookupServer::start(QString* why) {
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary directory");
        return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(TARNWICK_LOOKUP_SERVER_SCRIPT), dir_.path()});
    if (!process_->waitForStarted(10000)) {
        *why = QStringLiteral("the server did not start: ") + process_->errorString();
        return false;
    }
    // Making the certificates takes a moment; the port is printed when it listens.
    while (!process_->canReadLine()) {
        if (!process_->waitForReadyRead(30000)) {
            *why = QStringLiteral("the server printed no port: ") +
                   QString::fromUtf8(process_->readAllStandardError());
            return false;
        }
    }
    const QStringList ports =
        QString::fromUtf8(process_->readLine()).simplified().split(QLatin1Char(' '));
    quint16* const targets[] = {&port_, &plainPort_, &silentHandshakePort_,
                                &drippingHandshakePort_};
    for (qsizetype i = 0; i < qsizetype(std::size(targets)); ++i) {
        bool ok = false;
        *targets[i] = ports.value(i).toUShort(&ok);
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
