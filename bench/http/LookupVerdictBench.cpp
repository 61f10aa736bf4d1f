// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for a lookup on a network that drops packets: the time from the lookup's start to its
// verdict, and the requests it sends, with every service dropping, with the first dropping and
// the second answering, and with every service answering. Four services, as the built-in list
// has; the real fetch program with the program's own limits; the services' addresses dropped
// in a network namespace of this process (root), the local HTTPS test server answering.
//   tarnwick_lookup_verdict_bench [--runs N]
#include "bench/support/Figures.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "externaladdress/LookupService.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "platform/linux/http/LookupHeaders.h"
#include "tests/integration/http/DroppingNetwork.h"
#include "tests/integration/http/LookupServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Case {
    const char* name;
    QList<bool> answers;  // per service: whether it answers (else its packets are dropped)
};

struct Run {
    qint64 ms = 0;
    qsizetype requests = 0;
    QString verdict;
};

Run lookUpOnce(HttpClient& client, const testsupport::LookupServer& server, const Case& c) {
    testsupport::RecordingHttpClient recording(client);
    QList<LookupService> services;
    for (qsizetype i = 0; i < c.answers.size(); ++i) {
        const QString name = QStringLiteral("service%1").arg(i + 1);
        services.append(LookupService::inLookupFormat(
            name, c.answers[i] ? server.url(QStringLiteral("/lookup"))
                               : QUrl(QStringLiteral("https://%1/lookup")
                                          .arg(testsupport::DroppingNetwork::droppedAddress(
                                              static_cast<int>(i) + 1)))));
    }
    ExternalAddressLookup lookup(recording, services);
    QEventLoop loop;
    Run run;
    QElapsedTimer clock;
    QObject::connect(&lookup, &ExternalAddressLookup::finished,
                     [&](const std::optional<LookupAnswer>& answer) {
                         run.ms = clock.elapsed();
                         run.verdict = answer ? answer->service : QStringLiteral("failure");
                         loop.quit();
                     });
    QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
    clock.start();
    lookup.request();
    loop.exec();
    run.requests = recording.entries.size();
    std::printf("%s: %s after %lld ms, %lld requests\n", c.name, qPrintable(run.verdict),
                static_cast<long long>(run.ms), static_cast<long long>(run.requests));
    for (const QString& line : recording.lines()) {
        std::printf("  %s\n", qPrintable(line));
    }
    std::fflush(stdout);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--runs"));
    if (at > 0 && at + 1 < arguments.size()) {
        runs = std::max(1, arguments.at(at + 1).toInt());
    }
    QString why;
    testsupport::DroppingNetwork network;
    testsupport::LookupServer server;
    if (!network.enter(&why) || !server.start(&why)) {
        std::fprintf(stderr, "cannot set up the dropping network: %s\n", qPrintable(why));
        return 1;
    }
    FetchProcessHttpClient::Options options;  // the program's own limits
    options.fetchProgram = QStringLiteral(TARNWICK_FETCH_PROGRAM);
    options.acceptEncoding = lookupheaders::acceptEncoding().toUtf8();
    options.userAgent = "Tarnwick/bench";
    options.caFile = server.caFile();
    FetchProcessHttpClient client(options);

    const std::vector<Case> cases{
        {"every service dropping", {false, false, false, false}},
        {"the first dropping, the second answering", {false, true, true, true}},
        {"every service answering", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        std::vector<double> times;
        qsizetype requests = 0;
        QString verdict;
        for (int i = 0; i < runs; ++i) {
            const Run run = lookUpOnce(client, server, c);
            times.push_back(static_cast<double>(run.ms));
            requests = std::max(requests, run.requests);
            verdict = run.verdict;
        }
        const bench::Summary summary = bench::summarise(times);
        bench::printFigure(
            QStringLiteral("lookup verdict, %1 (4 services)").arg(QLatin1String(c.name)),
            QStringLiteral("%1 after median %2 ms (max %3 ms), %4 requests, %5 runs")
                .arg(verdict)
                .arg(summary.median, 0, 'f', 0)
                .arg(summary.max, 0, 'f', 0)
                .arg(requests)
                .arg(runs),
            QStringLiteral("within 15 s"));
    }
    return 0;
}
