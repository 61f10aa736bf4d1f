// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program against a hostile peer on its session bus: random, malformed and oversized
// calls to the status item and its menu from another process, for a minute by default
// (TARNWICK_HOSTILE_SECONDS; TARNWICK_HOSTILE_SEED repeats a run). Afterwards it must be the
// same process, still answer, show the right menu, and copy an address when it is clicked.
#include "BuildConfig.h"
#include "externaladdress/ExternalAddressLookup.h"
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <iostream>
#include <string_view>

namespace {

using e2e::DesktopHarness;

const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kMainName = QStringLiteral("org.tarnwick.Tarnwick");

// The status menu as the program starts in the harness's network: one address, no external
// address (nothing to reach), the details hidden.
QStringList expectedMenu() {
    return {
        QStringLiteral("Local IP Addresses|d"),
        QString::fromLatin1(DesktopHarness::kLocalAddress) + QStringLiteral("|"),
        QStringLiteral("Interface Name: ") + QString::fromLatin1(DesktopHarness::kInterface) +
            QStringLiteral("|dh"),
        QStringLiteral("|s"),
        QStringLiteral("External IP Address|d"),
        QStringLiteral("Not Connected|d"),
        QStringLiteral("|s"),
        QStringLiteral("Refresh|"),
        // Built without an update feed, the item is there but cannot be chosen.
        QStringLiteral("Check for Updates…|") +
            (std::string_view(buildconfig::kUpdateFeedUrl).empty() ? QStringLiteral("d")
                                                                   : QString()),
        QStringLiteral("Preferences…|"),
        QStringLiteral("History…|"),
        QStringLiteral("|s"),
        QStringLiteral("Quit Tarnwick|"),
    };
}

quint32 seedToUse() {
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("TARNWICK_HOSTILE_SEED").toUInt(&ok);
    return ok ? seed : QRandomGenerator::system()->generate();
}

double secondsToRun() {
    bool ok = false;
    const double seconds = qEnvironmentVariable("TARNWICK_HOSTILE_SECONDS").toDouble(&ok);
    return ok && seconds > 0 ? seconds : 60.0;
}

TEST(HostileCallerTest, RandomCallsForAMinuteLeaveTheProgramWorking) {
    DesktopHarness harness;
    QString why;
    ASSERT_TRUE(harness.enterNetwork(&why)) << why.toStdString();
    ASSERT_TRUE(harness.startDisplay(&why)) << why.toStdString();
    ASSERT_TRUE(harness.startBus(&why)) << why.toStdString();
    registerSniTypes();
    snitest::HostConnection host;
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(host, &why)) << why.toStdString();

    QProcess* program = harness.startTarnwick();
    const qint64 pid = program->processId();
    const QString item = e2e::waitForRegisteredItem(host, *program);
    ASSERT_FALSE(item.isEmpty()) << harness.log("tarnwick").toStdString();
    const QString itemOwner = e2e::nameOwner(host, item);
    const QString mainOwner = e2e::nameOwner(host, kMainName);
    ASSERT_FALSE(mainOwner.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return snitest::describe(host.layout(item)) == expectedMenu(); },
        std::chrono::seconds(30)))
        << snitest::describe(host.layout(item)).join(u'\n').toStdString();
    const e2e::MenuLine quit = e2e::findLine(host.layout(item), QStringLiteral("Quit Tarnwick"));
    ASSERT_TRUE(quit.found);

    // The peer: its own connection, the status item's name first, then the program's main one.
    const quint32 seed = seedToUse();
    const double seconds = secondsToRun();
    std::cout << "hostile caller seed " << seed << " for " << seconds << " s" << std::endl;
    QProcess caller;
    caller.setProcessChannelMode(QProcess::SeparateChannels);
    caller.setStandardErrorFile(harness.path(QStringLiteral("caller.log")));
    caller.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TARNWICK_HOSTILE_CALLER), QStringLiteral("--address"),
                  qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("--destination"),
                  item, QStringLiteral("--destination"), kMainName, QStringLiteral("--seed"),
                  QString::number(seed), QStringLiteral("--seconds"), QString::number(seconds),
                  QStringLiteral("--avoid-click"), QString::number(quit.id)});
    ASSERT_TRUE(caller.waitForStarted(10000)) << caller.errorString().toStdString();
    // Calls still in flight at the end get their own (long) timeout.
    const int margin = 90000 * testsupport::timeoutScale();
    ASSERT_TRUE(caller.waitForFinished(static_cast<int>(seconds * 1000) + margin))
        << "the caller did not finish";
    const QByteArray output = caller.readAllStandardOutput();
    ASSERT_EQ(caller.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(caller.exitCode(), 0) << output.toStdString() << '\n'
                                    << harness.log(QStringLiteral("caller")).toStdString();
    const QJsonObject counts =
        QJsonDocument::fromJson(output.trimmed().split('\n').constLast()).object();
    ASSERT_FALSE(counts.isEmpty()) << output.toStdString();
    std::cout << "hostile caller (seed " << seed
              << "): " << QJsonDocument(counts).toJson(QJsonDocument::Compact).toStdString()
              << std::endl;

    // Alive, the same process, on the same connections.
    ASSERT_EQ(program->state(), QProcess::Running)
        << "seed " << seed << '\n'
        << harness.log(QStringLiteral("tarnwick")).right(4000).toStdString();
    EXPECT_EQ(program->processId(), pid);
    EXPECT_EQ(e2e::nameOwner(host, item), itemOwner);
    EXPECT_EQ(e2e::nameOwner(host, kMainName), mainOwner);
    EXPECT_TRUE(host.registeredItems().contains(item));

    // Every call was answered, and those that must succeed did.
    EXPECT_GT(counts.value(QStringLiteral("tried")).toInt(), 0);
    EXPECT_EQ(counts.value(QStringLiteral("unanswered")).toInt(), 0) << "seed " << seed;
    EXPECT_EQ(counts.value(QStringLiteral("unexpected")).toInt(), 0)
        << "seed " << seed << ": "
        << QJsonDocument(counts.value(QStringLiteral("unexpected_examples")).toArray())
               .toJson()
               .toStdString();

    // The menu: what it was, once an opening the peer may have left is closed.
    host.call(item, kMenuPath, snitest::kMenuInterface, QStringLiteral("Event"),
              {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return snitest::describe(host.layout(item)) == expectedMenu();
    })) << snitest::describe(host.layout(item)).join(u'\n').toStdString();

    // A click on the address line still copies it. The peer may have clicked it already, so
    // the clipboard is given to another owner first.
    QFile marker(harness.path(QStringLiteral("marker.txt")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("not an address");
    marker.close();
    harness.start(QStringLiteral("xclip"), QStringLiteral("xclip"),
                  {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                   QStringLiteral("clipboard"), marker.fileName()});
    ASSERT_TRUE(testsupport::waitUntil([] { return e2e::clipboard() == "not an address"; }));
    const e2e::MenuLine address =
        e2e::findLine(host.layout(item), QString::fromLatin1(DesktopHarness::kLocalAddress));
    ASSERT_TRUE(address.found);
    const QDBusMessage click = host.call(
        item, kMenuPath, snitest::kMenuInterface, QStringLiteral("Event"),
        {address.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(click.type(), QDBusMessage::ReplyMessage) << click.errorMessage().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([] {
        return e2e::clipboard() == QLatin1String(DesktopHarness::kLocalAddress);
    })) << e2e::clipboard().toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
}

// Descriptors the process has open now; -1 once it is gone.
int openDescriptors(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    return fds.exists() ? static_cast<int>(fds.entryList(QDir::NoDotAndDotDot | QDir::System |
                                                         QDir::Files | QDir::Dirs)
                                               .size())
                        : -1;
}

// Openings by the thousand, in one EventGroup and as a burst of single calls, while the lookup
// service takes three seconds to answer: they share the lookup in flight, so the service sees
// at most two requests each time and the program's descriptors stay few.
TEST(HostileCallerTest, FloodsOfOpeningsShareTheLookupInFlight) {
    DesktopHarness harness;
    QString why;
    ASSERT_TRUE(harness.enterNetwork(&why)) << why.toStdString();
    e2e::LookupDouble lookup(harness);
    ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
    lookup.setReply(R"({"ip":"203.0.113.7","organisation":"Example Networks"})");
    ASSERT_TRUE(harness.startDisplay(&why)) << why.toStdString();
    ASSERT_TRUE(harness.startBus(&why)) << why.toStdString();
    registerSniTypes();
    snitest::HostConnection host;
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(host, &why)) << why.toStdString();

    QProcess* program = harness.startTarnwick();
    const qint64 pid = program->processId();
    const QString item = e2e::waitForRegisteredItem(host, *program);
    ASSERT_FALSE(item.isEmpty()) << harness.log("tarnwick").toStdString();
    // The first lookup, after the monitor's first report, has been answered.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return e2e::findLine(host.layout(item), QStringLiteral("203.0.113.7")).found; },
        std::chrono::seconds(30)))
        << harness.log("tarnwick").toStdString();
    const int descriptorsAtRest = openDescriptors(pid);
    ASSERT_GT(descriptorsAtRest, 0);
    lookup.setDelay(3);

    // Waits until every request the flood caused has been answered, noting the most
    // descriptors the program held meanwhile.
    const auto settle = [&](int requestsBefore) {
        int peak = 0;
        testsupport::waitUntil(
            [&] {
                peak = std::max(peak, openDescriptors(pid));
                return lookup.requests() > requestsBefore &&
                       lookup.log().value(QStringLiteral("in_flight")).toInt() == 0;
            },
            std::chrono::seconds(20));
        // A second request, if the flood outlasted the first, has had time to show.
        testsupport::serveEventsFor(std::chrono::milliseconds(500));
        peak = std::max(peak, openDescriptors(pid));
        return peak;
    };

    const QList<std::pair<const char*, bool>> floods = {{"one EventGroup of 2,000 pairs", true},
                                                        {"a burst of 4,000 Event calls", false}};
    for (const auto& [name, grouped] : floods) {
        SCOPED_TRACE(name);
        const int requestsBefore = lookup.requests();
        if (grouped) {
            DBusMenuEventList events;
            for (int i = 0; i < 2000; ++i) {
                for (const char* event : {"opened", "closed"}) {
                    events.append({0, QString::fromLatin1(event), QDBusVariant(0), 0u});
                }
            }
            const QDBusMessage reply =
                host.call(item, kMenuPath, snitest::kMenuInterface, QStringLiteral("EventGroup"),
                          {QVariant::fromValue(events)});
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
        } else {
            QList<QDBusPendingCall> calls;
            for (int i = 0; i < 4000; ++i) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    item.section(QLatin1Char('/'), 0, 0), kMenuPath, snitest::kMenuInterface,
                    QStringLiteral("Event"));
                call << 0 << QString::fromLatin1(i % 2 == 0 ? "opened" : "closed")
                     << QVariant::fromValue(QDBusVariant(0)) << 0u;
                calls.append(host.bus().asyncCall(call, 60000));
            }
            EXPECT_TRUE(testsupport::waitUntil(
                [&] {
                    return std::all_of(calls.cbegin(), calls.cend(),
                                       [](const QDBusPendingCall& c) { return c.isFinished(); });
                },
                std::chrono::seconds(60)));
        }
        const int peak = settle(requestsBefore);
        EXPECT_LE(lookup.requests() - requestsBefore, 2);
        EXPECT_LE(lookup.log().value(QStringLiteral("max_in_flight")).toInt(), 1);
        // A fetch program costs its pipes; a lookup that waits asks a second service beside the
        // first, so two may run at once.
        EXPECT_LE(peak, descriptorsAtRest + 8 * ExternalAddressLookup::kMaxInFlight)
            << "descriptors at rest: " << descriptorsAtRest;
        std::cout << name << ": " << lookup.requests() - requestsBefore
                  << " request(s), descriptors at rest " << descriptorsAtRest << ", at most "
                  << peak << std::endl;

        // Still answering, the same process, the address in its place.
        ASSERT_EQ(program->state(), QProcess::Running) << harness.log("tarnwick").toStdString();
        EXPECT_TRUE(e2e::findLine(host.layout(item), QStringLiteral("203.0.113.7")).found);
    }
    EXPECT_EQ(program->processId(), pid);
}

}  // namespace
