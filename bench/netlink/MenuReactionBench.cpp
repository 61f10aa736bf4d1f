// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the status menu follows the network, taken in a network namespace of its own
// (root): the time from a kernel change made with `ip addr add|del` / `ip route add|del` to
//  - the local section of the real menu showing the new addresses (address changes), and
//  - the external section up to date: the answer of a lookup made after the change, against a
//    local HTTPS server, handled when the change leaves the network reachable, or the
//    "Not Connected" line shown when it does not.
// The program's own wiring (MainInterface and its menu, StatusItemManager) with the
// real rtnetlink monitor and probe, getifaddrs lister and HTTP client (through the fetch program);
// fakes for the rest. Sections update in place, so the moment is seen on the QMenu itself (the
// line added, retitled or removed that makes a section show what is expected) or, where the
// answer changes nothing shown, when the lookup's answer has been handled.
// Usage: tarnwick_menu_reaction_bench [--changes N]

#include "app/MainInterface.h"
#include "bench/support/Figures.h"
#include "bench/support/RunIp.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "platform/linux/netlink/NetlinkInterfaceLister.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"
#include "statusitem/StatusItemManager.h"
#include "statusmenu/MenuOperations.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/LookupServer.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const QString kLookedUpAddress = QStringLiteral("203.0.113.7");
const QString kNotConnected = QStringLiteral("Not Connected");
const QString kExternalHeading = QStringLiteral("External IP Address");

using bench::ip;
using bench::milliseconds;

// The menu's two sections as it shows them. Fixed items: the local heading, the local section,
// a separator, the external heading, the external section, a separator, the rest; section
// lines are never separators.
struct Sections {
    QList<QAction*> local;
    QList<QAction*> external;
};

Sections sectionsOf(const QMenu& menu) {
    Sections sections;
    const QList<QAction*> actions = menu.actions();
    qsizetype i = 1;
    for (; i < actions.size() && !actions[i]->isSeparator(); ++i) {
        sections.local.append(actions[i]);
    }
    i += 2;  // the separator and the external heading
    for (; i < actions.size() && !actions[i]->isSeparator(); ++i) {
        sections.external.append(actions[i]);
    }
    return sections;
}

// Watches the menu for the moment both sections show what is expected.
class UpdateWatcher : public QObject {
public:
    explicit UpdateWatcher(QMenu& menu) : menu_(menu) { menu.installEventFilter(this); }

    // Before a change: what the sections must come to show. The local section is timed only
    // where the change alters it; the external one, where a lookup follows, only once a lookup
    // answered after the change has been handled (an answer equal to the shown one changes no
    // line).
    void expect(bool localChanges, QStringList localAddresses, QString externalFirstLine,
                qsizetype externalLines, bool lookupFollows, int answeredBefore) {
        localChanges_ = localChanges;
        localAddresses_ = std::move(localAddresses);
        localAddresses_.sort();
        externalFirstLine_ = std::move(externalFirstLine);
        externalLines_ = externalLines;
        lookupFollows_ = lookupFollows;
        answeredBefore_ = answeredBefore;
        localAt_.reset();
        externalAt_.reset();
    }

    // Called when the menu changed, and when a lookup's answer has been handled.
    void check() {
        if (done()) {
            return;
        }
        const Clock::time_point now = Clock::now();
        const Sections sections = sectionsOf(menu_);
        if (localChanges_ && !localAt_ && showsLocalAddresses(sections.local)) {
            localAt_ = now;
        }
        if (!externalAt_ && showsExternal(sections.external) &&
            (!lookupFollows_ || answered > answeredBefore_)) {
            externalAt_ = now;
        }
        if (done() && loop) {
            loop->quit();
        }
    }

    const std::optional<Clock::time_point>& localAt() const { return localAt_; }
    const std::optional<Clock::time_point>& externalAt() const { return externalAt_; }
    bool done() const { return (localAt_ || !localChanges_) && externalAt_; }
    QEventLoop* loop = nullptr;
    int answered = 0;  // lookups answered and handled so far

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The menu's list already holds (or no longer holds) the action when the event is sent.
        const QEvent::Type type = event->type();
        if (watched == &menu_ && (type == QEvent::ActionAdded || type == QEvent::ActionChanged ||
                                  type == QEvent::ActionRemoved)) {
            check();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // An address line and its interface-name line for each address.
    bool showsLocalAddresses(const QList<QAction*>& lines) const {
        if (lines.size() != 2 * localAddresses_.size()) {
            return false;
        }
        QStringList addresses;
        for (const QAction* line : lines) {
            const QString address = menuops::representedObject(*line);
            if (!address.isEmpty()) {
                addresses.append(address);
            }
        }
        addresses.sort();
        return addresses == localAddresses_;
    }

    bool showsExternal(const QList<QAction*>& lines) const {
        return lines.size() == externalLines_ &&
               menuops::itemTitle(*lines.constFirst()) == externalFirstLine_;
    }

    QMenu& menu_;
    bool localChanges_ = true;
    QStringList localAddresses_;
    QString externalFirstLine_;
    qsizetype externalLines_ = 0;
    bool lookupFollows_ = false;
    int answeredBefore_ = 0;
    std::optional<Clock::time_point> localAt_;
    std::optional<Clock::time_point> externalAt_;
};

// Counts the lookups started and answered, and says when an answer has been handled.
class CountingClient final : public HttpClient {
public:
    explicit CountingClient(HttpClient& inner) : inner_(inner) {}
    RequestId get(const HttpRequest& request, Completion completion) override {
        ++started;
        return inner_.get(request, [this, completion](const HttpReply& reply) {
            ++answered;
            completion(reply);
            if (handled) {
                handled(answered);
            }
        });
    }
    std::function<void(int answered)> handled;
    void cancel(RequestId id) override { inner_.cancel(id); }
    int started = 0;
    int answered = 0;

private:
    HttpClient& inner_;
};

struct Series {
    std::vector<double> fromExit;
    std::vector<double> fromStart;
};

void report(const char* what, const Series& series) {
    const bench::Summary exit = bench::summarise(series.fromExit);
    const bench::Summary start = bench::summarise(series.fromStart);
    std::printf(
        "  %-44s %3zu changes: median %6.2f ms, p95 %6.2f ms, max %6.2f ms after `ip` "
        "exited (median %.2f ms after it started)\n",
        what, exit.count, exit.median, exit.p95, exit.max, start.median);
}

QString medianAndP95(const Series& series) {
    const bench::Summary s = bench::summarise(series.fromExit);
    return QStringLiteral("median %1 ms, p95 %2 ms (%3 changes)")
        .arg(s.median, 0, 'f', 1)
        .arg(s.p95, 0, 'f', 1)
        .arg(s.count);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: every thread and child process shares this namespace.
    if (unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "unshare(CLONE_NEWNET): %s (run as root)\n", std::strerror(errno));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    int changes = 100;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--changes")) {
        changes = arguments[2].toInt();
    }
    if ((arguments.size() != 1 && arguments.size() != 3) || changes < 4) {
        std::fprintf(stderr, "usage: %s [--changes N]   (N >= 4)\n", argv[0]);
        return 2;
    }
    if (!ip({"link", "set", "lo", "up"}) ||
        !ip({"link", "add", "v0", "type", "veth", "peer", "name", "v0peer"}) ||
        !ip({"link", "set", "v0", "up"}) || !ip({"link", "set", "v0peer", "up"}) ||
        !ip({"addr", "add", "10.20.0.2/24", "dev", "v0"})) {
        std::fprintf(stderr, "cannot set up the namespace's links\n");
        return 1;
    }

    // The lookup server listens on this namespace's loopback.
    testsupport::LookupServer server;
    QString why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "cannot start the local HTTPS server: %s\n", qPrintable(why));
        return 1;
    }
    FetchProcessHttpClient::Options options;
    options.fetchProgram = QStringLiteral(TARNWICK_FETCH_PROGRAM);
    options.acceptEncoding = "br;q=1.0, gzip;q=0.9, deflate;q=0.8";
    options.acceptLanguage = "en-GB;q=1.0";
    options.userAgent = "Tarnwick/bench";
    options.caFile = server.caFile();
    FetchProcessHttpClient fetching(options);
    CountingClient client(fetching);

    FakePlatform fakes;
    NetlinkInterfaceLister lister;
    NetlinkReachabilityProbe probe;
    Platform platform = fakes.platform();
    platform.interfaceLister = &lister;
    platform.reachabilityProbe = &probe;
    platform.httpClient = &client;
    platform.makeReachabilityMonitor = [](QString* error) -> std::unique_ptr<ReachabilityMonitor> {
        return NetlinkReachabilityMonitor::create(error);
    };
    MainInterface mainInterface(platform, server.url(QStringLiteral("/lookup")));
    QMenu& menu = mainInterface.menu();
    UpdateWatcher watcher(menu);
    client.handled = [&watcher](int answered) {
        watcher.answered = answered;
        watcher.check();
    };

    const auto waitForRebuilds = [&] {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(10000);
        watcher.loop = &loop;
        if (!watcher.done()) {
            loop.exec();
        }
        watcher.loop = nullptr;
        // No lookup of this change may land in the next one.
        while (client.answered < client.started && guard.isActive()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // Lines that went are freed now, not in the middle of the next measurement.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watcher.done();
    };

    // Starting up: the monitor's first reading finds no route, so "Not Connected".
    watcher.expect(true, {QStringLiteral("10.20.0.2")}, kNotConnected, 1, false, 0);
    mainInterface.load();
    if (!waitForRebuilds()) {
        std::fprintf(stderr, "the menu was not set up after the monitor's first reading\n");
        return 1;
    }
    int notifications = 0;
    QObject::connect(mainInterface.statusItemManager().reachability(),
                     &ReachabilityMonitor::reachabilityChanged, &menu, [&] { ++notifications; });

    // Four kinds of change in turn; three leave the network reachable and start a lookup.
    Series local;
    Series lookedUp;
    Series notConnected;
    int missed = 0;
    for (int i = 0; i < changes; ++i) {
        const QString extra = QStringLiteral("10.20.1.%1").arg(i / 4 % 250 + 1);
        QStringList command;
        QStringList addresses{QStringLiteral("10.20.0.2")};
        bool reachable = true;
        switch (i % 4) {
            case 0:
                command = {"route", "add", "default", "via", "10.20.0.1"};
                break;
            case 1:
                command = {"addr", "add", extra + QStringLiteral("/24"), "dev", "v0"};
                addresses.append(extra);
                break;
            case 2:
                command = {"addr", "del", extra + QStringLiteral("/24"), "dev", "v0"};
                break;
            default:
                command = {"route", "del", "default"};
                reachable = false;
                break;
        }
        // Route changes leave the local section as it is.
        const bool localChanges = i % 4 == 1 || i % 4 == 2;
        if (reachable) {
            watcher.expect(localChanges, addresses, kLookedUpAddress, 3, true, client.answered);
        } else {
            watcher.expect(localChanges, addresses, kNotConnected, 1, false, client.answered);
        }
        const int notificationsBefore = notifications;
        const int lookupsBefore = client.started;
        const Clock::time_point started = Clock::now();
        if (!ip(command)) {
            std::fprintf(stderr, "ip %s failed\n", qPrintable(command.join(' ')));
            return 1;
        }
        const Clock::time_point exited = Clock::now();
        if (!waitForRebuilds()) {
            ++missed;
            QStringList shown;
            for (const QAction* action : menu.actions()) {
                shown.append(action->isSeparator() ? QStringLiteral("---")
                                                   : menuops::itemTitle(*action));
            }
            std::fprintf(stderr,
                         "ip %s: %s section not up to date within 10 s (%d notifications, %d "
                         "lookups); the menu: %s\n",
                         qPrintable(command.join(' ')), watcher.externalAt() ? "local" : "external",
                         notifications - notificationsBefore, client.started - lookupsBefore,
                         qPrintable(shown.join(QStringLiteral(" | "))));
            continue;
        }
        if (localChanges) {
            local.fromExit.push_back(milliseconds(*watcher.localAt() - exited));
            local.fromStart.push_back(milliseconds(*watcher.localAt() - started));
        }
        Series& external = reachable ? lookedUp : notConnected;
        external.fromExit.push_back(milliseconds(*watcher.externalAt() - exited));
        external.fromStart.push_back(milliseconds(*watcher.externalAt() - started));
    }

    std::printf(
        "kernel change by `ip addr|route add|del` to the section of the menu up to date:\n");
    report("local section (address changes)", local);
    report("external section, the lookup's answer handled", lookedUp);
    report("external section, \"Not Connected\" (route del)", notConnected);
    std::printf("  missed: %d of %d changes; %d notifications, %d lookups\n", missed, changes,
                notifications, client.started);
    bench::printFigure(QStringLiteral("address added or removed to the local section showing it"),
                       medianAndP95(local), QStringLiteral("—"));
    bench::printFigure(
        QStringLiteral("kernel change to the external section up to date (the answer of a local "
                       "HTTPS lookup through the fetch program, handled)"),
        medianAndP95(lookedUp), QStringLiteral("—"));
    bench::printFigure(QStringLiteral("route removed to the external section's \"Not Connected\""),
                       medianAndP95(notConnected), QStringLiteral("—"));
    return missed == 0 ? 0 : 1;
}
