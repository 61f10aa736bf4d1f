// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HttpClient.h"
#include "tests/support/Commands.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace testsupport {

// A network that drops packets, as a captive or broken network does: in a fresh network (and
// mount) namespace of this process, every address of 198.18.0.0/24 is routed into a veth link
// where each packet silently goes (a connection hangs; nothing refuses it), and the
// resolver asks a name server at 198.18.0.53, so that resolving a name hangs too.
// Loopback works as usual, so a local test server answers.
class DroppingNetwork {
public:
    // An address whose packets are dropped.
    static QString droppedAddress(int n) { return QStringLiteral("198.18.0.%1").arg(n); }

    bool enter(QString* why) { return enterNewNetworkNamespace(why) && dropHere(why); }

    // The same in the network namespace this process is in already.
    static bool dropHere(QString* why) {
        // Through a gateway whose hardware address nobody has: its frames reach the veth peer,
        // which passes them over as meant for another host. (With no gateway the address
        // itself would be looked for, and the kernel would refuse the connection once nobody
        // answered.)
        for (const QStringList& arguments :
             {QStringList{"link", "add", "drop0", "type", "veth", "peer", "name", "drop1"},
              QStringList{"link", "set", "drop0", "up"}, QStringList{"link", "set", "drop1", "up"},
              QStringList{"addr", "add", "10.200.0.1/30", "dev", "drop0"},
              QStringList{"neigh", "add", "10.200.0.2", "lladdr", "02:00:00:00:00:02", "dev",
                          "drop0", "nud", "permanent"},
              QStringList{"route", "add", "198.18.0.0/24", "via", "10.200.0.2", "dev", "drop0"}}) {
            const CommandResult result = runCommand(QStringLiteral("ip"), arguments);
            if (result.exitCode != 0) {
                *why = QStringLiteral("ip ") + arguments.join(QLatin1Char(' ')) +
                       QStringLiteral(": ") + QString::fromLocal8Bit(result.output);
                return false;
            }
        }
        return true;
    }

    // From now on, for this mount namespace alone: the name server drops what it is sent.
    // (After starting the test server: Python's HTTP server resolves the name of ::1 as it
    // starts.)
    bool dropNameServer(QString* why) {
        const QString resolvConf = dir_.filePath(QStringLiteral("resolv.conf"));
        QFile file(resolvConf);
        if (!dir_.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write("nameserver 198.18.0.53\n") < 0) {
            *why = QStringLiteral("cannot write ") + resolvConf;
            return false;
        }
        file.close();
        if (mount(QFile::encodeName(resolvConf).constData(), "/etc/resolv.conf", nullptr, MS_BIND,
                  nullptr) != 0) {
            *why = QStringLiteral("mounting over /etc/resolv.conf: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }

private:
    QTemporaryDir dir_;
};

// Passes requests on to a real client and notes when each went out and how it ended, for the
// test's log and the benchmark.
class RecordingHttpClient final : public HttpClient {
public:
    struct Entry {
        QUrl url;
        qint64 sentMs = 0;
        qint64 endedMs = -1;  // -1 while in flight
        QString outcome;      // "200", "failed: <why>", "cancelled"
    };

    explicit RecordingHttpClient(HttpClient& client) : client_(client) { clock_.start(); }

    RequestId get(const HttpRequest& request, Completion completion) override {
        const qsizetype index = entries.size();
        entries.append({request.url, clock_.elapsed(), -1, QString()});
        const RequestId id =
            client_.get(request, [this, index, completion](const HttpReply& reply) {
                entries[index].endedMs = clock_.elapsed();
                entries[index].outcome = reply.statusCode != 0
                                             ? QString::number(reply.statusCode)
                                             : QStringLiteral("failed: ") + reply.error;
                completion(reply);
            });
        indexes_[id] = index;
        mostInFlight = std::max(mostInFlight, inFlight());
        return id;
    }
    void cancel(RequestId id) override {
        const auto found = indexes_.find(id);
        if (found != indexes_.end() && entries[found->second].endedMs < 0) {
            entries[found->second].endedMs = clock_.elapsed();
            entries[found->second].outcome = QStringLiteral("cancelled");
        }
        client_.cancel(id);
    }

    int inFlight() const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [](const Entry& e) { return e.endedMs < 0; }));
    }
    // One line per request: "+<sent> ms <url> -> <outcome> at +<ended> ms".
    QStringList lines() const {
        QStringList result;
        for (const Entry& e : entries) {
            result.append(
                QStringLiteral("+%1 ms %2 -> %3 at +%4 ms")
                    .arg(e.sentMs)
                    .arg(e.url.toString(), e.endedMs < 0 ? QStringLiteral("in flight") : e.outcome)
                    .arg(e.endedMs));
        }
        return result;
    }

    QList<Entry> entries;
    int mostInFlight = 0;

private:
    HttpClient& client_;
    QElapsedTimer clock_;
    std::unordered_map<RequestId, qsizetype> indexes_;
};

}  // namespace testsupport
