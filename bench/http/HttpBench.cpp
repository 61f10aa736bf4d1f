// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the external address: the section rebuild from a reply's bytes, what one lookup
// costs (a fetch program started, a TLS handshake, the answer read back), and resident memory
// over many lookups.
// Runs against a local HTTPS server (tests/integration/http/lookup_server.py).
#include "settings/SettingsKeys.h"
#include "bench/support/Figures.h"
#include "bench/support/NotifyingClient.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/LookupServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

const QByteArray kAllFour =
    R"({"ip":"203.0.113.7","city":"Leeds","country":"United Kingdom","organisation":"Example Networks"})";
// The same with another address: an answer equal to the shown one changes nothing, so the
// rounds alternate.
const QByteArray kAllFourMoved =
    R"({"ip":"203.0.113.8","city":"Leeds","country":"United Kingdom","organisation":"Example Networks"})";

// The unit is that of the samples: microseconds for section rebuilds, milliseconds for lookups.
struct Summary {
    double median;
    double p90;
    double p99;
    double max;
};

// Takes its samples by value, so sorting leaves the caller's order alone. There must be at least
// one: the index limit and back() both rely on it.
Summary summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        // Picks a real sample, without interpolating. Of 100 samples q = 0.9 gives index 90, the
        // 91st smallest, and q = 0.99 gives index 99, which is also the maximum; of 20,000 it
        // gives index 19,800. The limit keeps the index inside the vector.
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.5), at(0.9), at(0.99), samples.back()};
}

// Resident memory of this process alone, not of the fetch programs it starts; -1 when the file
// cannot be opened or has no such line.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // Files in /proc have no size: read them whole, not line by line up to their "end".
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // Cuts off the six characters of the label, then the padding, and keeps the number
            // before the unit: "VmRSS:   51200 kB" gives 51200.
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Objects given to deleteLater() go only when their event is delivered. The loops here call this
// after each round, so that such objects do not pile up and distort times or memory.
void flushDeletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A menu shaped like the main menu: one fixed item, the local section, two fixed items, the
// external section, the rest.
std::unique_ptr<QMenu> makeMenu() {
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("Local IP Addresses"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("External IP Address"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Tarnwick"));
    return menu;
}

using bench::NotifyingClient;

void benchSectionRebuild() {
    QStringList figures;
    for (const bool showIpAddress : {false, true}) {
        FakePlatform fakes;
        fakes.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                          QStringLiteral("192.0.2.10"), false,
                                          InterfaceKind::Ethernet}};
        // Set before the manager is built and started, so the whole series runs under one setting.
        // Each setting gets its own fakes, menu and manager.
        fakes.userDefaults.values[settingskeys::kShowIpAddress] = showIpAddress;
        auto menu = makeMenu();
        // Declared after the fakes and the menu it uses, so it is destroyed before them.
        StatusItemManager manager(fakes.platform(), QUrl(QStringLiteral("https://lookup.test/")));
        manager.setMenu(menu.get());
        manager.start();

        const HttpReply replies[] = {{kAllFour, 200, {}}, {kAllFourMoved, 200, {}}};
        std::vector<double> samples;
        constexpr int kRounds = 20000;
        // Room for all rounds at once, so the vector never has to move its samples between two
        // measurements.
        samples.reserve(kRounds);
        QElapsedTimer timer;
        for (int i = 0; i < kRounds; ++i) {
            timer.start();
            // The reply goes straight to the handler, so neither a network nor an event loop is
            // part of the figure.
            manager.handleLookupReply(replies[i % 2]);
            // Nanoseconds to microseconds: 12,500 ns are stored as 12.5. The clock is read before
            // the sample is stored, and the deletions that follow are not timed.
            samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
            flushDeletions();
        }
        const Summary s = summarise(samples);
        std::printf(
            "reply bytes to the updated section (decode, a new address: its line, the tooltip, "
            "the notification; showIpAddress %s), "
            "%d rounds: median %.1f us, p90 %.1f us, p99 %.1f us, max %.1f us\n",
            showIpAddress ? "on" : "off", kRounds, s.median, s.p90, s.p99, s.max);
        figures.append(
            QStringLiteral("median %1 µs, p99 %2 µs%3")
                .arg(s.median, 0, 'f', 0)
                .arg(s.p99, 0, 'f', 0)
                .arg(showIpAddress ? QStringLiteral(" (address in the bar)") : QString()));
    }
    bench::printFigure(
        QStringLiteral("reply bytes with a new address to the updated external section"),
        figures.join(QStringLiteral("; ")), QStringLiteral("well under 1 ms"));
}

FetchProcessHttpClient::Options clientOptions(const testsupport::LookupServer& server) {
    FetchProcessHttpClient::Options options;
    options.fetchProgram = QStringLiteral(TARNWICK_FETCH_PROGRAM);
    options.acceptEncoding = "br;q=1.0, gzip;q=0.9, deflate;q=0.8";
    options.acceptLanguage = "en-GB;q=1.0";
    options.userAgent = "Tarnwick/bench";
    // The server names the CA file that goes with it, which the client needs to verify the server
    // during the TLS handshake.
    options.caFile = server.caFile();
    return options;
}

// Against a refused port no body is expected, and its absence is no news.
double timedLookup(HttpClient& client, const QUrl& url, bool expectBody = true) {
    // Turns the asynchronous request into a blocking call: the completion ends the loop. It has to
    // come after get() has returned, because a quit() before exec() has no effect. The locals it
    // captures by reference live until then.
    QEventLoop loop;
    QElapsedTimer timer;
    bool ok = false;
    timer.start();
    client.get({url}, [&](const HttpReply& reply) {
        ok = reply.body.has_value();
        loop.quit();
    });
    loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // A mismatch is only reported on stderr; the time is returned all the same and counts in the
    // summary.
    if (ok != expectBody) {
        std::fprintf(stderr, "a lookup ended otherwise than expected\n");
    }
    return ms;
}

// CPU time of the children reaped so far, user and system, in ms.
double childrenCpuMs() {
    rusage usage{};
    // Covers only children that have ended and been waited for, so a fetch program still running
    // adds nothing yet.
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) {
        // Seconds and microseconds are joined: 1 s and 250,000 us make 1,250 ms.
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct LookupCost {
    Summary wall;
    double cpuPerLookupMs;
};

// Wall time is kept per lookup, but CPU time is read only before and after the series, so it comes
// out as a mean: 900 ms over 100 lookups is 9 ms each. The count must be above zero.
LookupCost measureLookups(HttpClient& client, const QUrl& url, int count, bool expectBody) {
    std::vector<double> walls;
    // Taken away at the end, so that children reaped before this series are not charged to it.
    const double cpuBefore = childrenCpuMs();
    for (int i = 0; i < count; ++i) {
        walls.push_back(timedLookup(client, url, expectBody));
    }
    return {summarise(walls), (childrenCpuMs() - cpuBefore) / count};
}

// Each lookup is a fetch program of its own: its start, libcurl's and the TLS library's set-up
// and a full handshake come with every one. Against a refused port the handshake drops out.
void benchLookupCost(const testsupport::LookupServer& server) {
    constexpr int kLookups = 100;
    FetchProcessHttpClient client(clientOptions(server));
    timedLookup(client, server.url(QStringLiteral("/lookup")));  // warms the page cache
    // The two series differ in their target: this one includes connection, handshake and answer,
    // the next ends at the refused connection. Comparing them separates the cost of the process
    // from that of the exchange.
    const LookupCost full =
        measureLookups(client, server.url(QStringLiteral("/lookup")), kLookups, true);
    // The discard port: nobody listens on loopback there.
    const LookupCost start =
        measureLookups(client, QUrl(QStringLiteral("https://127.0.0.1:9/lookup")), kLookups, false);
    std::printf(
        "lookup against the local HTTPS server, one fetch program each, %d lookups: wall median "
        "%.2f ms (p90 %.2f, max %.2f), fetch program CPU %.2f ms per lookup; the fetch program "
        "alone (refused connection): wall median %.2f ms, CPU %.2f ms\n",
        kLookups, full.wall.median, full.wall.p90, full.wall.max, full.cpuPerLookupMs,
        start.wall.median, start.cpuPerLookupMs);
    bench::printFigure(QStringLiteral("per-lookup cost (fetch program start + TLS handshake, "
                                      "local HTTPS), median wall / child CPU"),
                       QStringLiteral("%1 ms / %2 ms (process alone %3 ms / %4 ms)")
                           .arg(full.wall.median, 0, 'f', 1)
                           .arg(full.cpuPerLookupMs, 0, 'f', 1)
                           .arg(start.wall.median, 0, 'f', 1)
                           .arg(start.cpuPerLookupMs, 0, 'f', 1),
                       QStringLiteral("a lookup per menu opening at most"));
}

void benchResidentMemory(const testsupport::LookupServer& server) {
    FetchProcessHttpClient fetching(clientOptions(server));
    // Points to the loop of the lookup in progress. The client's callback captures this variable
    // by reference, so it quits whichever loop was entered last.
    QEventLoop* waiting = nullptr;
    NotifyingClient client(fetching, [&] { waiting->quit(); });

    FakePlatform fakes;
    fakes.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                      QStringLiteral("192.0.2.10"), false,
                                      InterfaceKind::Ethernet}};
    fakes.userDefaults.values[settingskeys::kDisplayNotifications] = true;
    Platform platform = fakes.platform();
    // Only the HTTP client is real, so every lookup starts a fetch program; the rest of the
    // platform stays fake. The replacement must precede the manager, which is built from this
    // platform.
    platform.httpClient = &client;
    auto menu = makeMenu();
    StatusItemManager manager(platform, server.url(QStringLiteral("/lookup")));
    manager.setMenu(menu.get());
    manager.start();

    const auto lookUp = [&](int count) {
        for (int i = 0; i < count; ++i) {
            QEventLoop loop;
            // Set before the request, so that the reply finds the loop that waits for it; the
            // previous round's loop is gone by now.
            waiting = &loop;
            manager.updateExternalAddress();
            loop.exec();
            flushDeletions();
        }
    };
    // What is allocated once, at first use, is already in this first reading, so later growth
    // comes from repetition.
    lookUp(10);
    const long after10 = residentKiB();
    const long heap10 = bench::heapInUseKiB();
    // The counts add up: 10 and 990 make 1,000, and the 9,000 below bring it to 10,000.
    lookUp(990);
    const long after1000 = residentKiB();
    lookUp(9000);
    const long after10000 = residentKiB();
    const long heap10000 = bench::heapInUseKiB();
    std::printf(
        "resident memory over whole lookups (request, reply, section): after 10 %ld KiB, "
        "after 1,000 %ld KiB, after 10,000 %ld KiB (%+ld KiB from 10 to 10,000)\n",
        after10, after1000, after10000, after10000 - after10);
    // A fixed locale groups digits the same way on every machine: 51200 is printed as 51,200.
    const QLocale english(QLocale::English);
    bench::printFigure(QStringLiteral("resident memory after 10 vs 10,000 lookups"),
                       QStringLiteral("%1 KiB vs %2 KiB (heap in use %3 vs %4 KiB)")
                           .arg(english.toString(static_cast<qlonglong>(after10)),
                                english.toString(static_cast<qlonglong>(after10000)),
                                english.toString(static_cast<qlonglong>(heap10)),
                                english.toString(static_cast<qlonglong>(heap10000))),
                       QStringLiteral("no growth"));
}

}  // namespace

int main(int argc, char** argv) {
    // Lets the bench run without a display, while a platform the caller has set is kept. It has to
    // happen before QApplication is constructed, which reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);

    // Needs no server, so its figures are printed even when the server below cannot start.
    benchSectionRebuild();

    testsupport::LookupServer server;
    QString why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "cannot start the local HTTPS server: %s\n", qPrintable(why));
        return 1;
    }
    benchLookupCost(server);
    benchResidentMemory(server);
    return 0;
}
