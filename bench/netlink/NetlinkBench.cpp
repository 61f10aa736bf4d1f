// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the rtnetlink monitor and probe, taken in a network namespace of its own (root):
//  - latency from a kernel change made with `ip` to its notification handled on the main thread;
//  - the probe's cost per call;
//  - the monitor thread's wake-ups while the network stays quiet.
// Usage: tarnwick_netlink_bench [--changes N] [--probe-calls N] [--idle-seconds N]

#include "bench/support/Figures.h"
#include "bench/support/RunIp.h"
#include "platform/linux/netlink/NetlinkReachabilityMonitor.h"
#include "platform/linux/netlink/NetlinkReachabilityProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

// Takes its figures in three stages that share one network namespace, with every wait for the
// monitor made in a single event loop on the main thread. main() builds a veth link, starts the
// monitor and waits for a first notification, so that the changes begin from a known state. The
// signal handler leaves a count and a timestamp, which the change loop turns into latencies. Probe
// calls are then timed back to back without the event loop. Last, the monitor thread's
// context-switch counters are read from /proc before and after a sleep.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// parseOptions() lets no negative number in here, and main() relies on that: probeCalls is cast to
// std::size_t for reserve(), where -1 would become an enormous size.
struct Options {
    int changes = 200;
    int probeCalls = 10000;
    int idleSeconds = 60;
};

// Reads name and value in pairs. With "--changes 40", i = 1 takes 40 from index 2, and the extra
// ++i moves on to index 3. A name without a value, a number that does not fit an int and an
// unknown name all give false; options may be partly filled by then, so the caller must not go on
// with them.
bool parseOptions(const QStringList& arguments, Options* options) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        bool ok = false;
        const int value = i + 1 < arguments.size() ? arguments[i + 1].toInt(&ok) : 0;
        if (!ok || value < 0) {
            return false;
        }
        if (name == QLatin1String("--changes")) {
            options->changes = value;
        } else if (name == QLatin1String("--probe-calls")) {
            options->probeCalls = value;
        } else if (name == QLatin1String("--idle-seconds")) {
            options->idleSeconds = value;
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

using bench::ip;
using bench::milliseconds;

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    // With 200 values, p = 0.95 gives rank 190 and so index 189; with 5 values, p = 0.5 gives
    // ceil(2.5) = 3, the middle one. The clamp keeps rank 0 from wrapping round when 1 is
    // subtracted.
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// Takes the vector by value, so the sort leaves the caller's samples in the order they were taken.
// The sort must come first: percentile() and back(), used as the maximum, both depend on it.
void printDistribution(const char* what, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("  %-22s median %.3f %s, p95 %.3f %s, max %.3f %s\n", what, percentile(values, 0.5),
                unit, percentile(values, 0.95), unit, values.empty() ? 0.0 : values.back(), unit);
}

// The monitor's thread, found by the name it gives itself.
QString monitorThreadDir() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        // The kernel ends comm with a newline, hence trimmed(). It also keeps 15 characters at
        // most, which this name fills exactly; a longer one would be cut and never match.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "netlink-monitor") {
            return tasks.filePath(tid);
        }
    }
    return {};
}

// Voluntary switches are those where the thread blocked by itself, involuntary ones those where it
// was preempted. A count whose line is not found stays -1. The offsets 24 and 27 are the lengths
// of the two labels with their colons.
std::pair<long, long> contextSwitches(const QString& threadDir) {
    QFile status(threadDir + QStringLiteral("/status"));
    long voluntary = -1;
    long involuntary = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")) {
                voluntary = line.mid(24).trimmed().toLong();
            } else if (line.startsWith("nonvoluntary_ctxt_switches:")) {
                involuntary = line.mid(27).trimmed().toLong();
            }
        }
    }
    return {voluntary, involuntary};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Options options;
    if (!parseOptions(QCoreApplication::arguments(), &options)) {
        std::fprintf(stderr, "usage: %s [--changes N] [--probe-calls N] [--idle-seconds N]\n",
                     argv[0]);
        return 2;
    }
    // Must come before the monitor is created: unshare() moves just the calling thread, and
    // threads started or sockets opened from it afterwards belong to the new namespace.
    if (unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "unshare(CLONE_NEWNET): %s (run as root)\n", std::strerror(errno));
        return 1;
    }
    if (!ip({"link", "set", "lo", "up"}) ||
        !ip({"link", "add", "v0", "type", "veth", "peer", "name", "v0peer"}) ||
        !ip({"link", "set", "v0", "up"}) || !ip({"link", "set", "v0peer", "up"}) ||
        !ip({"addr", "add", "10.20.0.2/24", "dev", "v0"})) {
        std::fprintf(stderr, "cannot set up the namespace's links\n");
        return 1;
    }

    QString error;
    std::unique_ptr<NetlinkReachabilityMonitor> monitor =
        NetlinkReachabilityMonitor::create(&error);
    if (!monitor) {
        std::fprintf(stderr, "monitor: %s\n", qPrintable(error));
        return 1;
    }
    int notifications = 0;
    Clock::time_point handledAt;
    QEventLoop loop;
    // With loop as the context object, the handler runs on the main thread whichever thread emits.
    // As loop is destroyed before the variables captured here, the connection ends before they do.
    QObject::connect(monitor.get(), &ReachabilityMonitor::reachabilityChanged, &loop, [&] {
        ++notifications;
        handledAt = Clock::now();
        loop.quit();
    });
    // Returns at once if the count has already moved past before. A single-shot timer is inactive
    // once it has fired, so an inactive guard with an unchanged count means 5 seconds went by in
    // vain; if the loop was left for another reason, it waits again with a new guard.
    const auto waitForNotification = [&](int before) {
        while (notifications == before) {
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            guard.start(5000);
            loop.exec();
            if (!guard.isActive() && notifications == before) {
                return false;
            }
        }
        return true;
    };
    monitor->start();
    if (!waitForNotification(0)) {
        std::fprintf(stderr, "no first notification\n");
        return 1;
    }

    // Four kinds of change in turn; each alters the state the monitor compares.
    std::vector<double> fromExit;
    std::vector<double> fromStart;
    int missed = 0;
    for (int i = 0; i < options.changes; ++i) {
        const QString extra = QStringLiteral("10.20.1.%1/24").arg(i / 4 % 250 + 1);
        QStringList command;
        switch (i % 4) {
            case 0:
                command = {"addr", "add", extra, "dev", "v0"};
                break;
            case 1:
                command = {"route", "add", "default", "via", "10.20.0.1"};
                break;
            case 2:
                command = {"route", "del", "default"};
                break;
            default:
                command = {"addr", "del", extra, "dev", "v0"};
                break;
        }
        // Read before the command runs, so that a notification handled early still counts as the
        // answer to this change.
        const int before = notifications;
        const Clock::time_point started = Clock::now();
        if (!ip(command)) {
            std::fprintf(stderr, "ip %s failed\n", qPrintable(command.join(' ')));
            return 1;
        }
        const Clock::time_point exited = Clock::now();
        if (!waitForNotification(before)) {
            ++missed;
            continue;
        }
        // The kernel makes the change somewhere between started and exited. The true latency
        // therefore lies between the two samples: fromExit leaves out the run time of `ip`,
        // fromStart includes all of it.
        fromExit.push_back(milliseconds(handledAt - exited));
        fromStart.push_back(milliseconds(handledAt - started));
    }
    // Leaves out the first notification, which followed start() and not a change.
    const int changeNotifications = notifications - 1;
    std::printf(
        "monitor latency, kernel change by `ip addr|route add|del` to the handler on the "
        "main thread, %zu changes:\n",
        fromExit.size());
    printDistribution("after `ip` exited:", fromExit, "ms");
    printDistribution("after `ip` started:", fromStart, "ms");
    std::printf("  notifications: %d for %d changes (%d missing)\n", changeNotifications,
                options.changes, missed);
    const bench::Summary latency = bench::summarise(fromExit);
    bench::printFigure(
        QStringLiteral("kernel change to the handler on the main thread (%1 changes)")
            .arg(latency.count),
        QStringLiteral("median %1 ms, p95 %2 ms")
            .arg(latency.median, 0, 'f', 1)
            .arg(latency.p95, 0, 'f', 1),
        QStringLiteral("p95 < 100 ms"));

    // The change loop can end with or without a default route: 200 changes remove it, while 202
    // stop right after adding it. "replace" works in both cases, where "add" would fail on an
    // existing route.
    ip({"route", "replace", "default", "via", "10.20.0.1"});
    NetlinkReachabilityProbe probe;
    std::vector<double> probeCosts;
    probeCosts.reserve(static_cast<std::size_t>(options.probeCalls));
    bool probeReachable = true;
    for (int i = 0; i < options.probeCalls; ++i) {
        const Clock::time_point started = Clock::now();
        const std::optional<ReachabilityFlags> flags = probe.readFlags();
        // The clock is read while the argument is evaluated, before push_back() runs, so storing
        // the sample is not part of its cost.
        probeCosts.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - started).count());
        // One call without flags, or with flags that mean unreachable, turns this false for the
        // rest of the run.
        probeReachable = probeReachable && flags && isNetworkReachable(*flags);
    }
    std::printf("probe cost per call over %d calls (route lookup + link, reachable: %s):\n",
                options.probeCalls, probeReachable ? "yes" : "NO");
    printDistribution("", probeCosts, "us");
    bench::printFigure(QStringLiteral("reachability probe, per call"),
                       QStringLiteral("median %1 µs%2")
                           .arg(bench::summarise(probeCosts).median, 0, 'f', 1)
                           .arg(probeReachable ? QString() : QStringLiteral(" (NOT reachable)")),
                       QStringLiteral("well under 1 ms"));

    // Let the route change above pass, then watch the thread while nothing happens.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const QString threadDir = monitorThreadDir();
    if (threadDir.isEmpty()) {
        std::fprintf(stderr, "monitor thread not found\n");
        return 1;
    }
    const auto [voluntaryBefore, involuntaryBefore] = contextSwitches(threadDir);
    // The counters belong to a single thread, so this sleep of the main thread does not show up in
    // them.
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    const auto [voluntaryAfter, involuntaryAfter] = contextSwitches(threadDir);
    std::printf(
        "monitor thread over %d s with no network change: %ld voluntary, %ld involuntary "
        "context switches\n",
        options.idleSeconds, voluntaryAfter - voluntaryBefore,
        involuntaryAfter - involuntaryBefore);
    bench::printFigure(
        QStringLiteral("netlink thread wake-ups over %1 s idle").arg(options.idleSeconds),
        QString::number(voluntaryAfter - voluntaryBefore + involuntaryAfter - involuntaryBefore),
        QStringLiteral("none"));
    // A missed notification fails the run only here, after the figures have been printed.
    return missed == 0 ? 0 : 1;
}
