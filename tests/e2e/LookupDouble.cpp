// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/LookupDouble.h"

#include "tests/e2e/DesktopHarness.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace e2e {

namespace {

// The hosts of the built-in lookup services.
QStringList builtInServiceHosts() {
    QFile file(QStringLiteral(TARNWICK_BUILT_IN_SERVICES));
    QStringList hosts;
    if (!file.open(QIODevice::ReadOnly)) {
        return hosts;
    }
    for (const QJsonValue& service : QJsonDocument::fromJson(file.readAll()).array()) {
        const QString host = QUrl(service[QStringLiteral("url")].toString()).host();
        if (!host.isEmpty()) {
            hosts.append(host);
        }
    }
    return hosts;
}

constexpr const char* kUrl = "https://lookup.tarnwick.test/";

// Whole or not at all: the double may read the file while it is replaced.
bool replaceFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

bool bindMount(const QString& source, const char* target, QString* why) {
    if (::mount(QFile::encodeName(source).constData(), target, nullptr, MS_BIND, nullptr) != 0) {
        *why =
            QStringLiteral("bind-mounting %1 over %2: %3")
                .arg(source, QLatin1String(target), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

}  // namespace

LookupDouble::~LookupDouble() {
    for (auto target = mounted_.crbegin(); target != mounted_.crend(); ++target) {
        ::umount2(QFile::encodeName(*target).constData(), MNT_DETACH);
    }
}

QString LookupDouble::path(const QString& name) const {
    return harness_.path(QStringLiteral("lookup/") + name);
}

bool LookupDouble::start(QString* why) {
    const QUrl url(QString::fromLatin1(kUrl));
    const QString host = url.host();
    // The user's own services come first: the program asks the double, whatever it was built
    // with.
    const QJsonArray services{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Double")},
                    {QStringLiteral("url"), url.toString()},
                    {QStringLiteral("fields"),
                     QJsonObject{{QStringLiteral("ip"), QStringLiteral("ip")},
                                 {QStringLiteral("organisation"), QStringLiteral("organisation")},
                                 {QStringLiteral("city"), QStringLiteral("city")},
                                 {QStringLiteral("country"), QStringLiteral("country")}}}}};
    const QString config = harness_.path(QStringLiteral("home/.config/tarnwick"));
    if (!QDir().mkpath(config) ||
        !replaceFile(config + QStringLiteral("/services.json"), QJsonDocument(services).toJson())) {
        *why = QStringLiteral("cannot write services.json in ") + config;
        return false;
    }
    QDir().mkpath(path(QString()));
    QProcess* server = harness_.start(QStringLiteral("lookup"), QStringLiteral("/usr/bin/python3"),
                                      {QStringLiteral(TARNWICK_LOOKUP_DOUBLE), path(QString()),
                                       host, QString::number(url.port(443))});
    if (!testsupport::waitUntil([&] {
            return harness_.log(QStringLiteral("lookup")).contains(QLatin1String("ready")) ||
                   server->state() == QProcess::NotRunning;
        }) ||
        server->state() == QProcess::NotRunning) {
        *why = QStringLiteral("the lookup double did not start: ") +
               harness_.log(QStringLiteral("lookup"));
        return false;
    }
    QByteArray hosts = "127.0.0.1 localhost\n::1 localhost\n127.0.0.1 " + host.toUtf8() + "\n";
    // After the double the program falls back to the built-in services. Their names lead to
    // loopback too, where the double's certificate is not theirs: they fail at once, and no
    // request leaves the namespace or waits for a name server that never answers.
    for (const QString& builtIn : builtInServiceHosts()) {
        hosts += "127.0.0.1 " + builtIn.toUtf8() + "\n";
    }
    const auto bind = [&](const QString& source, const char* target) {
        if (!bindMount(source, target, why)) {
            return false;
        }
        mounted_.append(QString::fromLatin1(target));
        return true;
    };
    if (!replaceFile(path(QStringLiteral("hosts")), hosts) ||
        !bind(path(QStringLiteral("hosts")), "/etc/hosts") ||
        !bind(path(QStringLiteral("ca.pem")), "/etc/ssl/certs/ca-certificates.crt")) {
        if (why->isEmpty()) {
            *why = QStringLiteral("cannot write the hosts file");
        }
        return false;
    }
    // The route to the internet goes out of the harness's interface: the network is reachable,
    // and the service's name leads to loopback.
    const testsupport::CommandResult route = testsupport::runCommand(
        QStringLiteral("ip"), {"route", "add", "default", "via", "192.0.2.1", "dev",
                               QString::fromLatin1(DesktopHarness::kInterface)});
    if (route.exitCode != 0) {
        *why = QStringLiteral("ip route add default: ") + QString::fromLocal8Bit(route.output);
        return false;
    }
    return true;
}

void LookupDouble::setReply(const QByteArray& body) {
    replaceFile(path(QStringLiteral("reply.json")), body);
}

void LookupDouble::setDelay(double seconds) {
    replaceFile(path(QStringLiteral("delay")), QByteArray::number(seconds));
}

QJsonObject LookupDouble::log() const {
    QFile file(path(QStringLiteral("log.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

int LookupDouble::requests() const {
    return log().value(QStringLiteral("requests")).toInt();
}

int LookupDouble::answered() const {
    return log().value(QStringLiteral("answered")).toInt();
}

}  // namespace e2e
