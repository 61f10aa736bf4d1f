// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory over many openings of the status menu, each made as a host makes it: over a
// private session bus, AboutToShow, GetLayout, Event "opened", and when the lookup that the
// opening starts has been answered (by a local HTTPS server) and the menu has changed,
// GetLayout again and Event "closed". Every other opening holds Alt, so the detail lines are
// shown and hidden again. The program's own wiring (MainInterface, the menu, the
// StatusNotifierItem with its DBusMenu exporter, the HTTP client and its fetch program); fakes for
// the rest. Usage: tarnwick_menu_openings_bench [--openings N]   (N at least 1000; 10,000 by
// default)

#include "app/MainInterface.h"
#include "bench/statusitem/MenuBench.h"
#include "bench/support/Figures.h"
#include "bench/support/NotifyingClient.h"
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "statusitem/StatusItemManager.h"
#include "tests/fakes/Fakes.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/support/SessionBus.h"

#include <QApplication>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::NotifyingClient;

// Drives host and status item from one thread, so each wait runs an event loop in which the item
// can answer. main() sets up the bus, the application, the lookup server and the interface in that
// order, then calls the open lambda for three batches and reads the memory figures after each.
// lookupsHandled and waitingForLookup link the HTTP client's callback to the opening that waits
// for it. The failed flag, once set, ends the current batch and empties those that follow.
QString thousands(long n) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(n));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. A value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Started ahead of the first session bus connection, since a connection stays with the bus it
    // was opened on.
    testsupport::PrivateSessionBus bus;
    QString why;
    if (!bus.start(&why)) {
        std::fprintf(stderr, "cannot start a private session bus: %s\n", qPrintable(why));
        return 1;
    }
    QApplication application(argc, argv);
    int openings = 10000;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--openings")) {
        openings = arguments[2].toInt();
    }
    // Text that is not a number becomes 0 and ends here as well. The lower limit keeps the last
    // batch, openings - 1000, from going negative.
    if ((arguments.size() != 1 && arguments.size() != 3) || openings < 1000) {
        std::fprintf(stderr, "usage: %s [--openings N]   (N >= 1000)\n", argv[0]);
        return 2;
    }

    testsupport::LookupServer server;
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
    int lookupsHandled = 0;
    QEventLoop* waitingForLookup = nullptr;
    // The answer may arrive while a host call is still waiting in its own loop. Then
    // waitingForLookup is null and the higher count alone tells the opening that its lookup is
    // done.
    NotifyingClient client(fetching, [&] {
        ++lookupsHandled;
        if (waitingForLookup) {
            waitingForLookup->quit();
        }
    });

    FakePlatform fakes;
    fakes.interfaceLister.records = {{QStringLiteral("eth0"), AddressFamily::IPv4,
                                      QStringLiteral("192.0.2.10"), false, InterfaceKind::Ethernet},
                                     {QStringLiteral("wlan0"), AddressFamily::IPv4,
                                      QStringLiteral("192.0.2.20"), false, InterfaceKind::Wireless},
                                     {QStringLiteral("tun0"), AddressFamily::IPv4,
                                      QStringLiteral("10.8.0.2"), false, InterfaceKind::Tunnel}};
    bench::SniStatusBar statusBar;
    Platform platform = fakes.platform();
    // Only these two parts of the fake platform are replaced. Platform holds plain pointers to
    // them, so both are declared before mainInterface and outlive it.
    platform.statusBar = &statusBar;
    platform.httpClient = &client;
    MainInterface mainInterface(platform, server.url(QStringLiteral("/lookup")));
    mainInterface.load();
    // A pointer that owns nothing, set when the interface asks the status bar for an item; it is
    // null if load() never did.
    SniStatusItem* item = statusBar.lastItem;
    if (!item || !item->isConnected()) {
        std::fprintf(stderr, "the status item is not on the bus\n");
        return 1;
    }

    bench::Host host;
    // The unique name of the item's own connection, so the calls reach this item without any
    // registered name.
    const QString service = item->connection().baseService();
    // Event takes its data as a D-Bus variant. A bare QString would be sent as a string, and the
    // call would not have the method's signature.
    const QVariant noData = QVariant::fromValue(QDBusVariant(QString()));
    bool failed = false;
    // Reports the first failure only. The remaining calls of that opening are still made; the loop
    // in open checks failed before the next one.
    const auto call = [&](const QString& method, const QVariantList& callArguments) {
        const QDBusMessage reply = host.callMenu(service, method, callArguments);
        if (reply.type() != QDBusMessage::ReplyMessage && !failed) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(method),
                         qPrintable(reply.errorMessage()));
            failed = true;
        }
        return reply;
    };
    // Parent 0 is the root of the menu, depth -1 asks for all levels below it, and an empty list
    // of names asks for all properties.
    const QVariantList getLayout{0, -1, QStringList()};

    std::vector<double> openingMs;
    // Reserved before the first memory reading, so that the samples, 80,000 bytes for 10,000
    // openings, do not look like growth of the heap in use.
    openingMs.reserve(static_cast<std::size_t>(openings));
    QElapsedTimer timer;
    int done = 0;
    // done runs on across the batches, so Alt keeps alternating: the first opening is without it,
    // the second with it.
    const auto open = [&](int count) {
        for (int i = 0; i < count && !failed; ++i, ++done) {
            fakes.modifierKeys.modifiers =
                done % 2 == 1 ? Qt::KeyboardModifiers(Qt::AltModifier) : Qt::KeyboardModifiers();
            // Taken before the first call, because the lookup can be answered during any of the
            // calls below.
            const int lookupsBefore = lookupsHandled;
            timer.start();
            call(QStringLiteral("AboutToShow"), {0});
            call(QStringLiteral("GetLayout"), getLayout);
            call(QStringLiteral("Event"), {0, QStringLiteral("opened"), noData, 0U});
            // Waits only if the answer is still due. After an answer that has already come,
            // nothing would quit this loop before the 10-second guard.
            if (lookupsHandled == lookupsBefore) {
                QEventLoop loop;
                QTimer guard;
                guard.setSingleShot(true);
                QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
                guard.start(10000);
                waitingForLookup = &loop;
                loop.exec();
                // Cleared before loop goes out of scope; otherwise a later callback would call
                // quit() on a destroyed object.
                waitingForLookup = nullptr;
            }
            // The loop ends in the same way for an answer and for the guard, so the count is
            // compared again to tell them apart.
            if (lookupsHandled == lookupsBefore) {
                std::fprintf(stderr, "opening %d: the lookup was not answered\n", done + 1);
                failed = true;
                break;
            }
            // The reply rebuilt the external section: the exporter says so at the end of this
            // turn, and the host asks again.
            QCoreApplication::processEvents();
            call(QStringLiteral("GetLayout"), getLayout);
            call(QStringLiteral("Event"), {0, QStringLiteral("closed"), noData, 0U});
            openingMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            // processEvents() does not carry out deleteLater(), and main() never enters
            // application.exec(). Without this call such objects could pile up and pass for a
            // leak. It comes after the timer is read, so it adds nothing to the opening's time.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };

    // The first 10 openings let caches and one-time allocations settle before the first reading.
    // By default the batches are 10, 990 and 9,000; with N = 1000 the last one is empty.
    open(10);
    const long rss10 = bench::residentKiB();
    const long heap10 = bench::heapInUseKiB();
    const long held10 = bench::heapHeldKiB();
    open(990);
    const long rss1000 = bench::residentKiB();
    const long heap1000 = bench::heapInUseKiB();
    const long held1000 = bench::heapHeldKiB();
    open(openings - 1000);
    const long rssEnd = bench::residentKiB();
    const long heapEnd = bench::heapInUseKiB();
    const long heldEnd = bench::heapHeldKiB();
    if (failed) {
        return 1;
    }
    // The memory figures mean something only if the answers really reached the menu, so the
    // address it ends up with is checked before they are printed.
    if (mainInterface.statusItemManager().externalAddress() != QStringLiteral("203.0.113.7")) {
        std::fprintf(stderr, "the external section does not show the looked-up address\n");
        return 1;
    }

    const bench::Summary perOpening = bench::summarise(openingMs);
    std::printf(
        "%s menu openings over the bus, each with its lookup answered: median %.2f ms, p95 "
        "%.2f ms per opening\n",
        qPrintable(thousands(openings)), perOpening.median, perOpening.p95);
    std::printf(
        "resident memory: after 10 openings %ld KiB, after 1,000 %ld KiB, after %s %ld KiB "
        "(%+ld KiB from 10, %+ld KiB from 1,000)\n",
        rss10, rss1000, qPrintable(thousands(openings)), rssEnd, rssEnd - rss10, rssEnd - rss1000);
    std::printf(
        "heap in use:     after 10 openings %ld KiB, after 1,000 %ld KiB, after %s %ld KiB "
        "(%+ld KiB from 10, %+ld KiB from 1,000)\n",
        heap10, heap1000, qPrintable(thousands(openings)), heapEnd, heapEnd - heap10,
        heapEnd - heap1000);
    std::printf(
        "heap held:       after 10 openings %ld KiB, after 1,000 %ld KiB, after %s %ld KiB "
        "(%+ld KiB from 10, %+ld KiB from 1,000)\n",
        held10, held1000, qPrintable(thousands(openings)), heldEnd, heldEnd - held10,
        heldEnd - held1000);
    bench::printFigure(
        QStringLiteral("resident memory after 10 vs %1 menu openings (over the bus, each with "
                       "its lookup)")
            .arg(thousands(openings)),
        QStringLiteral("%1 KiB vs %2 KiB (heap in use %3 vs %4 KiB)")
            .arg(thousands(rss10), thousands(rssEnd), thousands(heap10), thousands(heapEnd)),
        QStringLiteral("no growth"));
    // Growth does not change the exit code, which tells only whether the run worked; the figures
    // are left for the reader to judge.
    return 0;
}
