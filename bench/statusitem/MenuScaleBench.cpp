// SPDX-License-Identifier: GPL-3.0-or-later
// Figures of the status menu at scale, on the program's own wiring (MainInterface, its menu,
// the StatusNotifierItem and its DBusMenu exporter on a private session bus) with
// the interface lister's fake giving 10 to 4,000 IPv4 addresses (two lines each):
//  - updateLocalAddresses when every address changed (each line retitled in place), when
//    nothing changed, when every line goes (the section becomes "Not Connected"), and when
//    they all come back (every line inserted);
//  - freeing the lines that went (they go with deleteLater);
//  - the exporter's layout of the whole menu right after a rebuild, read directly and as a host
//    reads it (GetLayout over the bus, reply received);
// each as the median of 15 rounds, and how each grows per 10x addresses.
// Usage: tarnwick_menu_scale_bench [--sizes 10,100,1000,4000]
// The sizes are measured in three passes, forwards and backwards, so that a busy machine disturbs
// the growth ratios less; the in-process figures are also taken as the main thread's CPU time.

#include "app/MainInterface.h"
#include "bench/statusitem/MenuBench.h"
#include "bench/support/Figures.h"
#include "platform/linux/sni/DBusMenuExporter.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/SessionBus.h"

#include <QApplication>
#include <QDBusArgument>
#include <QElapsedTimer>
#include <QMenu>
#include <QStringList>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Medians: wall time, and the main thread's CPU time, which the other programs on a busy
// machine disturb far less. The bus round trip spans threads and processes: wall time only.
struct Figures {
    double rebuildMs = 0;
    double rebuildCpuMs = 0;
    double unchangedCpuMs = 0;
    double removeAllCpuMs = 0;
    double insertAllCpuMs = 0;
    double freeMs = 0;
    double freeCpuMs = 0;
    double layoutMs = 0;
    double layoutCpuMs = 0;
    double busLayoutMs = 0;
};

double elapsedMs(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Times one step in wall and CPU time.
struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
};

template <typename Step>
Timed timed(Step&& step) {
    QElapsedTimer timer;
    const double cpuBefore = threadCpuMs();
    timer.start();
    step();
    return {elapsedMs(timer), threadCpuMs() - cpuBefore};
}

// Two sets differ in every address, on the same interfaces.
QList<InterfaceAddress> addresses(int count, int set = 0) {
    QList<InterfaceAddress> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Eight addresses to an interface, as on a host with many aliases.
        records.append({QStringLiteral("eth%1").arg(i / 8), AddressFamily::IPv4,
                        QStringLiteral("10.%1.%2.%3")
                            .arg(i / 62500 + 100 * set)
                            .arg(i / 250 % 250)
                            .arg(i % 250 + 1),
                        false, InterfaceKind::Ethernet});
    }
    return records;
}

int countNodes(const DBusMenuLayoutItem& node) {
    int count = 0;
    for (const DBusMenuLayoutItem& child : node.children) {
        count += 1 + countNodes(child);
    }
    return count;
}

// The program's menu with one size of local section, on the bus.
class Setup {
public:
    explicit Setup(int size) : size_(size) {
        fakes_.interfaceLister.records = addresses(size);
        Platform platform = fakes_.platform();
        platform.statusBar = &statusBar_;
        mainInterface_ =
            std::make_unique<MainInterface>(platform, QUrl(QStringLiteral("https://lookup.test/")));
        mainInterface_->load();
    }

    // False (with a message) when the menu is not what the size asks for, or not on the bus.
    bool check() const {
        const SniStatusItem* item = statusBar_.lastItem;
        if (!item || !item->exporter() || !item->isConnected()) {
            std::fprintf(stderr, "the status item is not on the bus\n");
            return false;
        }
        const qsizetype lines = mainInterface_->statusItemManager().localAddressItems().size();
        if (lines != 2 * size_) {
            std::fprintf(stderr, "%d addresses gave %lld lines\n", size_,
                         static_cast<long long>(lines));
            return false;
        }
        return true;
    }

    qsizetype menuItems() const { return mainInterface_->menu().actions().size(); }

    // One round: every address changes, nothing changes, every line goes (and is freed), every
    // line comes back; and the exporter's layout after the first of these.
    bool measureRebuild(bool keep) {
        StatusItemManager& manager = mainInterface_->statusItemManager();
        set_ = 1 - set_;
        fakes_.interfaceLister.records = addresses(size_, set_);
        const Timed rebuilt = timed([&] { manager.updateLocalAddresses(); });
        std::optional<DBusMenuLayoutItem> root;
        DBusMenuExporter* exporter = statusBar_.lastItem->exporter();
        const Timed laidOut = timed([&] { root = exporter->layout(0, -1, {}); });
        if (!root || root->children.size() != menuItems()) {
            std::fprintf(stderr, "the layout has %lld items, the menu %lld\n",
                         root ? static_cast<long long>(root->children.size()) : -1LL,
                         static_cast<long long>(menuItems()));
            return false;
        }
        const Timed unchanged = timed([&] { manager.updateLocalAddresses(); });
        const QList<InterfaceAddress> records = fakes_.interfaceLister.records;
        fakes_.interfaceLister.records.clear();
        const Timed removed = timed([&] { manager.updateLocalAddresses(); });
        const Timed freed =
            timed([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
        fakes_.interfaceLister.records = records;
        const Timed inserted = timed([&] { manager.updateLocalAddresses(); });
        exporter->flush();
        if (keep) {
            rebuild_.push_back(rebuilt.wallMs);
            rebuildCpu_.push_back(rebuilt.cpuMs);
            unchangedCpu_.push_back(unchanged.cpuMs);
            removeAllCpu_.push_back(removed.cpuMs);
            insertAllCpu_.push_back(inserted.cpuMs);
            freeing_.push_back(freed.wallMs);
            freeingCpu_.push_back(freed.cpuMs);
            layout_.push_back(laidOut.wallMs);
            layoutCpu_.push_back(laidOut.cpuMs);
        }
        return true;
    }

    // A rebuild, then GetLayout as a host calls it, timed to the reply's arrival.
    bool measureBusLayout(bench::Host& host, bool keep) {
        set_ = 1 - set_;
        fakes_.interfaceLister.records = addresses(size_, set_);
        mainInterface_->statusItemManager().updateLocalAddresses();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer timer;
        timer.start();
        const QDBusMessage reply =
            host.callMenu(statusBar_.lastItem->connection().baseService(),
                          QStringLiteral("GetLayout"), {0, -1, QStringList()});
        const double took = elapsedMs(timer);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            std::fprintf(stderr, "GetLayout failed: %s\n", qPrintable(reply.errorMessage()));
            return false;
        }
        DBusMenuLayoutItem root;
        reply.arguments().at(1).value<QDBusArgument>() >> root;
        if (countNodes(root) != menuItems()) {
            std::fprintf(stderr, "GetLayout gave %d items, the menu has %lld\n", countNodes(root),
                         static_cast<long long>(menuItems()));
            return false;
        }
        if (keep) {
            busLayout_.push_back(took);
        }
        return true;
    }

    Figures figures() const {
        Figures f;
        f.rebuildMs = bench::summarise(rebuild_).median;
        f.rebuildCpuMs = bench::summarise(rebuildCpu_).median;
        f.unchangedCpuMs = bench::summarise(unchangedCpu_).median;
        f.removeAllCpuMs = bench::summarise(removeAllCpu_).median;
        f.insertAllCpuMs = bench::summarise(insertAllCpu_).median;
        f.freeMs = bench::summarise(freeing_).median;
        f.freeCpuMs = bench::summarise(freeingCpu_).median;
        f.layoutMs = bench::summarise(layout_).median;
        f.layoutCpuMs = bench::summarise(layoutCpu_).median;
        f.busLayoutMs = bench::summarise(busLayout_).median;
        return f;
    }

private:
    int size_;
    int set_ = 0;
    FakePlatform fakes_;
    bench::SniStatusBar statusBar_;
    std::unique_ptr<MainInterface> mainInterface_;
    std::vector<double> rebuild_;
    std::vector<double> rebuildCpu_;
    std::vector<double> unchangedCpu_;
    std::vector<double> removeAllCpu_;
    std::vector<double> insertAllCpu_;
    std::vector<double> freeing_;
    std::vector<double> freeingCpu_;
    std::vector<double> layout_;
    std::vector<double> layoutCpu_;
    std::vector<double> busLayout_;
};

// Time growth for 10x the addresses, from two sizes that need not be 10x apart.
double growthPer10x(int smaller, double smallerMs, int larger, double largerMs) {
    const double decades = std::log10(static_cast<double>(larger) / smaller);
    return std::pow(largerMs / smallerMs, 1.0 / decades);
}

QString thousands(int n) {
    return QLocale(QLocale::English).toString(n);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The item goes on a bus of its own, made before anything connects to one.
    testsupport::PrivateSessionBus bus;
    QString why;
    if (!bus.start(&why)) {
        std::fprintf(stderr, "cannot start a private session bus: %s\n", qPrintable(why));
        return 1;
    }
    QApplication application(argc, argv);

    std::vector<int> sizes{10, 100, 1000, 4000};
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--sizes")) {
        sizes.clear();
        for (const QString& text : arguments[2].split(QLatin1Char(','))) {
            bool ok = false;
            const int size = text.toInt(&ok);
            if (!ok || size < 1) {
                sizes.clear();
                break;
            }
            sizes.push_back(size);
        }
        std::sort(sizes.begin(), sizes.end());
    }
    if (sizes.empty() || (arguments.size() != 1 && arguments.size() != 3)) {
        std::fprintf(stderr, "usage: %s [--sizes N,N,...]\n", argv[0]);
        return 2;
    }

    // Every menu exists at once. Three passes go through the sizes, in turn forwards and
    // backwards, each with a warm-up rebuild and five measured ones per size: whatever else the
    // machine does meanwhile falls on every size more alike than in one pass.
    std::map<int, std::unique_ptr<Setup>> setups;
    for (const int size : sizes) {
        setups[size] = std::make_unique<Setup>(size);
        if (!setups[size]->check()) {
            return 1;
        }
    }
    bench::Host host;
    constexpr int kPasses = 3;
    constexpr int kRoundsPerPass = 5;
    for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<int> order = sizes;
        if (pass % 2 == 1) {
            std::reverse(order.begin(), order.end());
        }
        for (const int size : order) {
            for (int round = 0; round <= kRoundsPerPass; ++round) {
                if (!setups[size]->measureRebuild(round > 0) ||
                    !setups[size]->measureBusLayout(host, round > 0)) {
                    return 1;
                }
            }
        }
    }
    constexpr int kRounds = kPasses * kRoundsPerPass;
    std::map<int, Figures> figures;
    for (const int size : sizes) {
        const Figures& f = figures[size] = setups[size]->figures();
        std::printf(
            "%5d addresses (%5lld menu items), %d rounds, median ms (wall / CPU): "
            "every address changed %.3f / %.3f, CPU: nothing changed %.3f, every line goes "
            "%.3f, every line comes %.3f; freeing the lines that went %.3f / %.3f, layout() "
            "%.3f / %.3f, GetLayout over the bus %.3f\n",
            size, static_cast<long long>(setups[size]->menuItems()), kRounds, f.rebuildMs,
            f.rebuildCpuMs, f.unchangedCpuMs, f.removeAllCpuMs, f.insertAllCpuMs, f.freeMs,
            f.freeCpuMs, f.layoutMs, f.layoutCpuMs, f.busLayoutMs);
    }

    struct Row {
        const char* name;
        double Figures::*ms;
    };
    const Row rows[] = {
        {"updateLocalAddresses, every address changed, CPU time", &Figures::rebuildCpuMs},
        {"updateLocalAddresses, nothing changed, CPU time", &Figures::unchangedCpuMs},
        {"updateLocalAddresses, every line goes, CPU time", &Figures::removeAllCpuMs},
        {"updateLocalAddresses, every line comes, CPU time", &Figures::insertAllCpuMs},
        {"freeing the lines that went, CPU time", &Figures::freeCpuMs},
        {"exporter layout() after a rebuild, CPU time", &Figures::layoutCpuMs},
        {"GetLayout over a private bus after a rebuild, wall time", &Figures::busLayoutMs}};
    QStringList pairs;
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        pairs.append(thousands(sizes[i - 1]) + QStringLiteral("→") + thousands(sizes[i]));
    }
    std::printf("growth of the time per 10x addresses (target: at most 12x), %s:\n",
                qPrintable(pairs.join(QStringLiteral(", "))));
    for (const Row& row : rows) {
        QStringList steps;
        QStringList times;
        QStringList names;
        for (const int size : sizes) {
            times.append(QString::number(figures[size].*row.ms, 'f', 3));
            names.append(thousands(size));
        }
        double worst = 0;
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            const double growth = growthPer10x(sizes[i - 1], figures[sizes[i - 1]].*row.ms,
                                               sizes[i], figures[sizes[i]].*row.ms);
            worst = std::max(worst, growth);
            steps.append(QStringLiteral("%1×").arg(growth, 0, 'f', 1));
        }
        std::printf("  %-56s %s\n", row.name, qPrintable(steps.join(QStringLiteral(", "))));
        const QString slash = QStringLiteral(" / ");
        bench::printFigure(
            QStringLiteral("%1 (median) for %2 addresses")
                .arg(QLatin1String(row.name), names.join(slash)),
            QStringLiteral("%1 ms; growth per 10×: %2").arg(times.join(slash), steps.join(slash)),
            QStringLiteral("≤ 12× per 10× (worst %1×)").arg(worst, 0, 'f', 1));
    }
    return 0;
}
