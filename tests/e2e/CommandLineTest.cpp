// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the built program in a network namespace of its own with a lookup
// double: on its own, and beside a running instance on a private session bus.
#include "platform/linux/sni/SniTypes.h"
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <iostream>
#include <memory>

namespace {

using e2e::DesktopHarness;

const QString kService = QStringLiteral("org.tarnwick.Tarnwick");
const QString kPath = QStringLiteral("/org/tarnwick/Tarnwick");
const QString kInterface = QStringLiteral("org.tarnwick.Tarnwick1");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QByteArray kReply =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Result runTarnwick(const QStringList& arguments) {
    QProcess process;
    process.start(DesktopHarness::tarnwickPath(), arguments);
    Result result;
    if (!process.waitForFinished(60000 * testsupport::timeoutScale())) {
        process.kill();
        process.waitForFinished();
        result.err = "did not finish";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QJsonObject jsonOf(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

template <typename T>
T demarshalled(const QVariant& value) {
    T result{};
    value.value<QDBusArgument>() >> result;
    return result;
}

// A running --watch whose lines the test reads.
class Watch {
public:
    explicit Watch(const QStringList& arguments) {
        process_.start(DesktopHarness::tarnwickPath(), arguments);
        process_.waitForStarted();
    }
    ~Watch() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits for the count-th line (1-based).
    bool waitForLines(int count) {
        return testsupport::waitUntil([&] {
            lines_ += process_.readAllStandardOutput();
            return lines().size() >= count;
        });
    }
    // What the command printed so far, read without waiting.
    void read() { lines_ += process_.readAllStandardOutput(); }
    QList<QByteArray> lines() const {
        QList<QByteArray> all = lines_.split('\n');
        all.removeAll(QByteArray());
        return all;
    }
    // What went wrong, for a failing check.
    std::string errors() {
        return QStringLiteral("state %1, exit %2, stderr: %3")
            .arg(process_.state())
            .arg(process_.exitCode())
            .arg(QString::fromUtf8(process_.readAllStandardError()))
            .toStdString();
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QByteArray lines_;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(harness_.enterNetwork(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startBus(&why)) << why.toStdString();
        host_ = std::make_unique<snitest::HostConnection>();
        ASSERT_TRUE(double_.start(&why)) << why.toStdString();
        double_.setReply(kReply);
        // A tunnel beside the made-up wire: the kinds the command names. Nobody holds it, so it
        // has no carrier: its address is down.
        for (const QStringList& step :
             QList<QStringList>{{"tuntap", "add", "dev", "tun7", "mode", "tun"},
                                {"addr", "add", "10.8.0.2/24", "dev", "tun7"},
                                {"link", "set", "tun7", "up"}}) {
            ASSERT_EQ(testsupport::runCommand(QStringLiteral("ip"), step).exitCode, 0)
                << step.join(' ').toStdString();
        }
    }

    static void ip(const QStringList& step) {
        const testsupport::CommandResult result =
            testsupport::runCommand(QStringLiteral("ip"), step);
        ASSERT_EQ(result.exitCode, 0)
            << step.join(' ').toStdString() << ": " << result.output.toStdString();
    }
    static void removeRoute() { ip({"route", "del", "default"}); }
    static void restoreRoute() {
        ip({"route", "add", "default", "via", "192.0.2.1", "dev",
            QString::fromLatin1(DesktopHarness::kInterface)});
    }

    // Starts the program in the status area and waits until it knows the external address.
    void startInstance() {
        QString why;
        ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
        ASSERT_TRUE(watcher_.start(*host_, &why)) << why.toStdString();
        program_ = harness_.startTarnwick();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return property(QStringLiteral("ExternalAddress")).toString() == "203.0.113.7"; },
            std::chrono::seconds(30)))
            << harness_.log(QStringLiteral("tarnwick")).toStdString();
    }

    QVariant property(const QString& name) {
        return host_->tryProperty(kService, kPath, kInterface, name).value_or(QVariant());
    }

    // The external section's labels as GetLayout of the item's menu gives them, up to the next
    // separator; hidden lines are marked with a leading '~', disabled ones with a trailing '#'.
    QStringList externalSectionOf(const QString& item) {
        QStringList labels;
        bool inSection = false;
        for (const DBusMenuLayoutItem& child : host_->layout(item).children) {
            const QVariantMap& p = child.properties;
            QString label = p.value(QStringLiteral("label")).toString();
            if (inSection && p.value(QStringLiteral("type")).toString() == "separator") {
                break;
            }
            if (inSection) {
                if (p.contains(QStringLiteral("visible")) &&
                    !p.value(QStringLiteral("visible")).toBool()) {
                    label.prepend(u'~');
                }
                if (p.contains(QStringLiteral("enabled")) &&
                    !p.value(QStringLiteral("enabled")).toBool()) {
                    label.append(u'#');
                }
                labels.append(label);
            }
            inSection = inSection || label == QStringLiteral("External IP Address");
        }
        return labels;
    }
    QVariant itemProperty(const QString& item, const char* name) {
        return host_
            ->tryProperty(item, QStringLiteral("/StatusNotifierItem"),
                          QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name))
            .value_or(QVariant());
    }
    QString toolTipBodyOf(const QString& item) {
        SniToolTip toolTip;
        itemProperty(item, "ToolTip").value<QDBusArgument>() >> toolTip;
        return toolTip.body;
    }

    // The instance's properties, in the command's JSON form.
    QJsonObject propertiesAsJson() {
        const QDBusMessage reply =
            host_->call(kService, kPath, kProperties, QStringLiteral("GetAll"), {kInterface});
        const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        QJsonArray local;
        const QStringList down = all.value(QStringLiteral("DownInterfaces")).toStringList();
        const QStringList inUse = all.value(QStringLiteral("AddressesInUse")).toStringList();
        const QDBusArgument records =
            all.value(QStringLiteral("LocalAddresses")).value<QDBusArgument>();
        records.beginArray();
        while (!records.atEnd()) {
            QString interface, address, kind;
            records.beginStructure();
            records >> interface >> address >> kind;
            records.endStructure();
            local.append(QJsonObject{{"interface", interface},
                                     {"address", address},
                                     {"kind", kind},
                                     {"up", !down.contains(interface)},
                                     {"inUse", inUse.contains(address)}});
        }
        records.endArray();
        const auto orNull = [&all](const char* name) {
            const QString text = all.value(QString::fromLatin1(name)).toString();
            return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
        };
        QJsonValue external(QJsonValue::Null);
        if (!all.value(QStringLiteral("ExternalAddress")).toString().isEmpty()) {
            external = QJsonObject{
                {"ip", orNull("ExternalAddress")}, {"organisation", orNull("Organisation")},
                {"city", orNull("City")},          {"country", orNull("Country")},
                {"source", orNull("Source")},      {"countryCode", orNull("CountryCode")}};
        }
        return {{"local", local},
                {"external", external},
                {"externalV6", orNull("ExternalAddressV6")},
                {"reachable", all.value(QStringLiteral("Reachable")).toBool()},
                {"expected", all.value(QStringLiteral("Expected")).toBool()},
                {"lookup", all.value(QStringLiteral("LookupState")).toString()}};
    }

    DesktopHarness harness_;
    e2e::LookupDouble double_{harness_};
    std::unique_ptr<snitest::HostConnection> host_;
    snitest::Watcher watcher_;
    QProcess* program_ = nullptr;
};

TEST_F(CommandLineTest, AloneItReadsTheNamespaceAndAsksTheDouble) {
    const Result json = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(json.err.isEmpty()) << json.err.toStdString();
    EXPECT_EQ(jsonOf(json.out),
              jsonOf(R"({"local":[{"interface":"tw0","address":"192.0.2.10","kind":"","up":true,)"
                     R"("inUse":true},)"
                     R"({"interface":"tun7","address":"10.8.0.2","kind":"VPN","up":false,)"
                     R"("inUse":false}],)"
                     R"("external":{"ip":"203.0.113.7","organisation":"Example Networks",)"
                     R"("city":"Leeds","country":"United Kingdom","source":"Double",)"
                     R"("countryCode":"GB"},)"
                     R"("externalV6":null,"reachable":true,"expected":true,"lookup":""})"))
        << json.out.toStdString();
    EXPECT_EQ(double_.requests(), 1);

    const Result quiet = runTarnwick({QStringLiteral("--json"), QStringLiteral("--no-lookup")});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_TRUE(jsonOf(quiet.out).value("external").isNull());
    EXPECT_TRUE(jsonOf(quiet.out).value("reachable").toBool());
    EXPECT_EQ(jsonOf(quiet.out).value("lookup").toString(), QStringLiteral("off"));
    EXPECT_EQ(jsonOf(quiet.out).value("local").toArray().size(), 2);
    EXPECT_EQ(double_.requests(), 1) << "--no-lookup sent a request";

    const Result list = runTarnwick({QStringLiteral("--list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(list.out),
              QStringLiteral("Interface  Address     Kind\n"
                             "tw0        192.0.2.10\n"
                             "tun7       10.8.0.2    VPN, down\n"
                             "\n"
                             "External address:  203.0.113.7\n"
                             "Organisation:      Example Networks\n"
                             "Location:          Leeds, United Kingdom\n"
                             "Source:            Double\n"));
}

TEST_F(CommandLineTest, AloneItHonoursLookupsOff) {
    QFile settings(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nexternalLookups=false\n");
    settings.close();
    const Result json = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(jsonOf(json.out).value("external").isNull()) << json.out.toStdString();
    EXPECT_TRUE(jsonOf(json.out).value("reachable").toBool());
    EXPECT_EQ(jsonOf(json.out).value("lookup").toString(), QStringLiteral("off"));
    // As the menu says it.
    const Result list = runTarnwick({QStringLiteral("--list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.endsWith("\n\nExternal address:  Lookups off\n"))
        << list.out.toStdString();
    EXPECT_EQ(double_.requests(), 0);
}

// A service that answers with nothing to read: the answer says the lookup failed, and no
// address.
TEST_F(CommandLineTest, AloneAFailedLookupIsTold) {
    double_.setReply("<html>captive portal</html>");
    const Result json = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(jsonOf(json.out).value("external").isNull()) << json.out.toStdString();
    EXPECT_EQ(jsonOf(json.out).value("lookup").toString(), QStringLiteral("failed"));
    const Result list = runTarnwick({QStringLiteral("--list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.endsWith("\n\nExternal address:  No answer from the lookup services\n"))
        << list.out.toStdString();
    EXPECT_GE(double_.answered(), 2);
}

// A service that takes the request and does not answer holds up only the external part: the
// first line of each format comes while the request waits.
TEST_F(CommandLineTest, WatchPrintsItsFirstLineBeforeAnyLookupAnswers) {
    double_.setDelay(3600);
    QElapsedTimer clock;
    clock.start();
    Watch text({QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("text")});
    Watch json({QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("json")});
    Watch waybar({QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("waybar")});
    ASSERT_TRUE(text.waitForLines(1)) << text.errors();
    ASSERT_TRUE(json.waitForLines(1)) << json.errors();
    ASSERT_TRUE(waybar.waitForLines(1)) << waybar.errors();
    const qint64 firstLines = clock.elapsed();
    // The double has taken each watch's request, and holds it: nothing more is printed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return double_.requests() >= 3; }))
        << QJsonDocument(double_.log()).toJson().toStdString();
    testsupport::serveEventsFor(std::chrono::milliseconds(300));
    for (Watch* watch : {&text, &json, &waybar}) {
        ASSERT_TRUE(watch->waitForLines(1));
    }
    EXPECT_EQ(double_.answered(), 0);

    EXPECT_EQ(text.lines(), QList<QByteArray>{"Looking up…"});
    EXPECT_EQ(waybar.lines(),
              QList<QByteArray>{R"({"class":"looking-up","text":"Looking up…","tooltip":""})"});
    ASSERT_EQ(json.lines().size(), 1);
    const QJsonObject first = jsonOf(json.lines().at(0));
    EXPECT_TRUE(first.value("external").isNull()) << json.lines().at(0).toStdString();
    EXPECT_EQ(first.value("lookup").toString(), QStringLiteral("looking-up"));
    EXPECT_TRUE(first.value("reachable").toBool());
    EXPECT_EQ(first.value("local").toArray().size(), 2);
    std::cout << "first lines of three watches after " << firstLines
              << " ms, while the double holds " << double_.requests() << " request(s) unanswered:\n"
              << text.lines().at(0).toStdString() << '\n'
              << json.lines().at(0).toStdString() << '\n'
              << waybar.lines().at(0).toStdString() << '\n';
}

// Opening a named pipe there for reading would wait for a writer that never comes.
TEST_F(CommandLineTest, ANamedPipeAsTheSettingsFileHoldsNothingUp) {
    const QString settings = harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    ASSERT_EQ(::mkfifo(qPrintable(settings), 0600), 0);
    const Result json = runTarnwick({QStringLiteral("--json"), QStringLiteral("--no-lookup")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(jsonOf(json.out).value("local").toArray().size(), 2) << json.out.toStdString();
    EXPECT_EQ(json.err.count("tarnwick.settings: "), 1) << json.err.toStdString();
    EXPECT_TRUE(json.err.contains("is a named pipe")) << json.err.toStdString();
    struct stat status {};
    ASSERT_EQ(::lstat(qPrintable(settings), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(CommandLineTest, BadArgumentsAreAUsageError) {
    for (const QStringList& arguments :
         {QStringList{"--bogus"}, QStringList{"--list", "--json"},
          QStringList{"--watch", "--format", "xml"}, QStringList{"--format", "json"},
          QStringList{"stray"}, QStringList{"--copy", "ipv6"}}) {
        const Result result = runTarnwick(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << arguments.join(' ').toStdString();
        const QList<QByteArray> lines = result.err.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << result.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("tarnwick: ")) << result.err.toStdString();
        EXPECT_TRUE(lines[1].startsWith("Usage: tarnwick ")) << result.err.toStdString();
    }
    EXPECT_EQ(double_.requests(), 0);

    const Result version = runTarnwick({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("tarnwick ")) << version.out.toStdString();
    const Result help = runTarnwick({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: tarnwick ")) << help.out.toStdString();
}

TEST_F(CommandLineTest, BesideARunningInstanceItAsksTheInstance) {
    startInstance();
    const int requests = double_.requests();

    const Result json = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(jsonOf(json.out), propertiesAsJson()) << json.out.toStdString();
    EXPECT_EQ(jsonOf(json.out).value("external").toObject().value("ip").toString(),
              QStringLiteral("203.0.113.7"));
    // The tunnel nobody holds, as the running program tells it.
    EXPECT_EQ(property(QStringLiteral("DownInterfaces")).toStringList(), QStringList{"tun7"});
    // The default route leaves by tw0.
    EXPECT_EQ(property(QStringLiteral("AddressesInUse")).toStringList(), QStringList{"192.0.2.10"});
    const QJsonArray local = jsonOf(json.out).value("local").toArray();
    ASSERT_EQ(local.size(), 2) << json.out.toStdString();
    EXPECT_FALSE(local[1].toObject().value("up").toBool(true)) << json.out.toStdString();
    EXPECT_TRUE(local[0].toObject().value("up").toBool()) << json.out.toStdString();
    const Result list = runTarnwick({QStringLiteral("--list")});
    EXPECT_EQ(list.exitCode, 0);
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(double_.requests(), requests) << "a command looked the address up again";
}

TEST_F(CommandLineTest, WatchPrintsALineForEachChange) {
    startInstance();
    Watch json({QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("json")});
    Watch waybar({QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("waybar")});
    ASSERT_TRUE(json.waitForLines(1)) << json.errors();
    ASSERT_TRUE(waybar.waitForLines(1)) << waybar.errors();

    ip({"addr", "add", "192.0.2.20/24", "dev", QString::fromLatin1(DesktopHarness::kInterface)});
    ASSERT_TRUE(json.waitForLines(2)) << json.errors();
    const QJsonArray local = jsonOf(json.lines().at(1)).value("local").toArray();
    EXPECT_TRUE(std::any_of(local.begin(), local.end(), [](const QJsonValue& record) {
        return record.toObject().value("address").toString() == "192.0.2.20";
    })) << json.lines().at(1).toStdString();

    removeRoute();
    ASSERT_TRUE(json.waitForLines(3));
    EXPECT_FALSE(jsonOf(json.lines().at(2)).value("reachable").toBool());
    EXPECT_TRUE(jsonOf(json.lines().at(2)).value("external").isNull());
    ASSERT_TRUE(waybar.waitForLines(2));

    // The route's return is told at once, before the lookup over it answers.
    restoreRoute();
    const auto answered = [](const QByteArray& line) {
        return jsonOf(line).value("external").toObject().value("ip").toString() ==
               QStringLiteral("203.0.113.7");
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        json.read();
        return json.lines().size() > 3 && answered(json.lines().constLast());
    })) << json.lines().join('\n').toStdString();
    const QList<QByteArray> afterReturn = json.lines().mid(3);
    ASSERT_GE(afterReturn.size(), 2) << "the route's return, then the answer";
    EXPECT_TRUE(jsonOf(afterReturn.at(0)).value("reachable").toBool());
    EXPECT_TRUE(jsonOf(afterReturn.at(0)).value("external").isNull());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        waybar.read();
        return waybar.lines().size() > 2 && waybar.lines().constLast().contains("203.0.113.7");
    }));
    const QByteArray shown = R"({"class":["connected","country-gb"],"text":"203.0.113.7",)"
                             R"("tooltip":"Example Networks\nLeeds, United Kingdom"})";
    const QList<QByteArray> bar = waybar.lines();
    EXPECT_EQ(bar.constFirst(), shown);
    EXPECT_EQ(bar.value(1), R"({"class":"disconnected","text":"Not Connected","tooltip":""})");
    EXPECT_EQ(bar.constLast(), shown);
    // Between them, what is known before the answer: the route, and a lookup under way.
    const QList<QByteArray> between = bar.mid(2, bar.size() - 3);
    EXPECT_FALSE(between.isEmpty());
    for (const QByteArray& line : between) {
        EXPECT_EQ(line, R"({"class":"looking-up","text":"Looking up…","tooltip":""})");
    }
    // What a bar gets across the route's removal and return.
    std::cout << "--watch --format waybar:\n";
    for (const QByteArray& line : waybar.lines()) {
        std::cout << line.toStdString() << '\n';
    }
}

TEST_F(CommandLineTest, WatchAloneFollowsTheNamespace) {
    Watch watch({QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("text")});
    ASSERT_TRUE(watch.waitForLines(2)) << watch.errors();
    removeRoute();
    ASSERT_TRUE(watch.waitForLines(3)) << watch.errors();
    restoreRoute();
    ASSERT_TRUE(watch.waitForLines(5)) << watch.errors();
    // Each lookup's first line says it is under way.
    EXPECT_EQ(watch.lines(), (QList<QByteArray>{"Looking up…", "203.0.113.7", "Not Connected",
                                                "Looking up…", "203.0.113.7"}));
    EXPECT_EQ(double_.requests(), 2);
}

// A bar that goes closes the pipe: the watch ends with it, though nothing changes and it
// writes nothing more (the shell's pipeline ends only when both sides have).
TEST_F(CommandLineTest, AWatchEndsWhenItsReaderGoes) {
    QProcess pipeline;
    pipeline.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("\"$0\" --watch | head -n 1"),
                    DesktopHarness::tarnwickPath()});
    const bool ended = pipeline.waitForFinished(20000 * testsupport::timeoutScale());
    if (!ended) {
        // The shell's children first: the watch would outlive it.
        testsupport::runCommand(QStringLiteral("pkill"),
                                {QStringLiteral("-P"), QString::number(pipeline.processId())});
    }
    ASSERT_TRUE(ended) << "the watch outlived its reader";
    EXPECT_EQ(pipeline.exitCode(), 0);
    // The first line comes before the answer; writing the answer finds the reader gone.
    EXPECT_EQ(pipeline.readAllStandardOutput(), QByteArray("Looking up…\n"));
}

// A watch started while the program is stopped: its first read times out (after 5 s) and is
// asked again; once the program goes on, the lines come, and each change after.
TEST_F(CommandLineTest, AWatchStartedWhileTheProgramIsStoppedPrintsOnceItGoesOn) {
    startInstance();
    const auto program = static_cast<pid_t>(program_->processId());
    ASSERT_EQ(::kill(program, SIGSTOP), 0);
    Watch watch({QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("json")});
    // Past the first read's time-out, while stopped.
    testsupport::serveEventsFor(std::chrono::seconds(7));
    EXPECT_TRUE(watch.lines().isEmpty());
    ip({"addr", "add", "192.0.2.20/24", "dev", QString::fromLatin1(DesktopHarness::kInterface)});
    ASSERT_EQ(::kill(program, SIGCONT), 0);
    ASSERT_TRUE(watch.waitForLines(1)) << watch.errors();
    // The address added while it was stopped is there, or comes with the next line.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        watch.waitForLines(1);
        return watch.lines().constLast().contains("192.0.2.20");
    })) << watch.lines().constLast().toStdString();
    const qsizetype before = watch.lines().size();
    removeRoute();
    ASSERT_TRUE(watch.waitForLines(static_cast<int>(before) + 1)) << watch.errors();
    EXPECT_FALSE(jsonOf(watch.lines().constLast()).value("reachable").toBool(true));
}

// Nothing it printed could reach anyone: the watch ends at once with an error, and writes
// into no descriptor that took the closed one's number.
TEST_F(CommandLineTest, AWatchWithoutAnOutputItCanWriteEnds) {
    struct Case {
        const char* redirection;
        const char* error;
    };
    for (const Case& tried :
         {Case{">&-", "tarnwick: standard output is closed\n"},
          Case{">/dev/full", "tarnwick: cannot write the output: No space left on device\n"}}) {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec \"$0\" --watch %1").arg(QLatin1String(tried.redirection)),
                     DesktopHarness::tarnwickPath()});
        const bool ended = shell.waitForFinished(20000 * testsupport::timeoutScale());
        if (!ended) {
            shell.kill();
            shell.waitForFinished();
        }
        ASSERT_TRUE(ended) << tried.redirection;
        EXPECT_EQ(shell.exitCode(), 1) << tried.redirection;
        EXPECT_EQ(shell.readAllStandardError(), QByteArray(tried.error)) << tried.redirection;
    }
}

// A kB figure of /proc/<pid>/status.
qint64 statusKb(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// A bar that stops reading while 300 changes of 500 KB each come (a stand-in program sends
// them): the watch holds at most the latest line and reads on, and once the bar reads again it
// gets the line it had a part of and then the latest.
TEST_F(CommandLineTest, AWatchWhoseReaderDoesNotReadKeepsOnlyTheLatestLine) {
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TARNWICK_STATUS_OWNER), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")});
    const auto ownerSays = [&owner](const QByteArray& word) {
        while (!owner.canReadLine()) {
            if (!owner.waitForReadyRead(30000 * testsupport::timeoutScale())) {
                return false;
            }
        }
        return owner.readLine().trimmed() == word;
    };
    ASSERT_TRUE(ownerSays("owned"));
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("bar"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int bar = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(bar, 0);
    QProcess watch;
    watch.setStandardOutputFile(fifo);
    watch.start(DesktopHarness::tarnwickPath(),
                {QStringLiteral("--watch"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_TRUE(watch.waitForStarted());
    QByteArray read;
    const auto readAll = [&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(bar, buffer, sizeof buffer)) > 0;) {
            read.append(buffer, n);
        }
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        readAll();
        return read.endsWith('\n');
    }));
    const qint64 before = statusKb(watch.processId(), "VmRSS:");

    // Under a sanitizer the command is several times slower and its resident memory says
    // nothing: a shorter burst there, and the bound checked in the plain build alone.
    const int changes = testsupport::kResidentMemoryIsMeaningful ? 300 : 30;
    owner.write("burst " + QByteArray::number(changes) + " 500000\n");
    ASSERT_TRUE(ownerSays("done"));
    // What the program sent has all gone past the watch: it read its bus meanwhile.
    owner.write("City Bradford\n");
    ASSERT_TRUE(ownerSays("done"));
    testsupport::serveEventsFor(std::chrono::seconds(2));
    const qint64 peak = statusKb(watch.processId(), "VmHWM:");
    if (testsupport::kResidentMemoryIsMeaningful) {
        EXPECT_LT(peak - before, 300 * 500 / 3) << "kB held, from " << before;
    }

    read.clear();
    QList<QByteArray> lines;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        readAll();
        lines = read.split('\n');
        lines.removeAll(QByteArray());
        return !lines.isEmpty() && read.endsWith('\n') &&
               jsonOf(lines.constLast()).value("external").toObject().value("city") == "Bradford";
    })) << read.size()
        << " bytes read";
    EXPECT_LE(lines.size(), 2);
    EXPECT_TRUE(jsonOf(lines.constLast())
                    .value("external")
                    .toObject()
                    .value("organisation")
                    .toString()
                    .startsWith(QString::number(changes - 1) + u' '));
    watch.terminate();
    watch.waitForFinished();
    ::close(bar);
    owner.closeWriteChannel();
    if (!owner.waitForFinished(10000)) {
        owner.kill();
        owner.waitForFinished();
    }
}

// The program owns the clipboard: what the command had it copy stays after the command ended.
TEST_F(CommandLineTest, CopyLeavesTheAddressOnTheClipboardOfTheRunningProgram) {
    const Result alone = runTarnwick({QStringLiteral("--copy")});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(alone.out.isEmpty()) << alone.out.toStdString();
    EXPECT_EQ(alone.err.toStdString(),
              "tarnwick: Tarnwick is not running; start it to copy an address\n");

    startInstance();
    const Result external = runTarnwick({QStringLiteral("--copy")});
    ASSERT_EQ(external.exitCode, 0) << external.err.toStdString();
    EXPECT_EQ(external.out, QByteArray("203.0.113.7\n"));
    EXPECT_TRUE(testsupport::waitUntil([] { return e2e::clipboard() == "203.0.113.7"; }))
        << "clipboard: " << e2e::clipboard().toStdString();

    // The wire's address, not the tunnel's that is down.
    const Result local = runTarnwick({QStringLiteral("--copy"), QStringLiteral("local")});
    ASSERT_EQ(local.exitCode, 0) << local.err.toStdString();
    EXPECT_EQ(local.out, QByteArray(DesktopHarness::kLocalAddress) + '\n');
    EXPECT_TRUE(testsupport::waitUntil([] {
        return e2e::clipboard() == QLatin1String(DesktopHarness::kLocalAddress);
    })) << "clipboard: "
        << e2e::clipboard().toStdString();

    removeRoute();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return property(QStringLiteral("ExternalAddress")).toString().isEmpty(); }));
    const Result none = runTarnwick({QStringLiteral("--copy"), QStringLiteral("external")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.isEmpty()) << none.out.toStdString();
    EXPECT_EQ(none.err.toStdString(), "tarnwick: no external address to copy\n");
    testsupport::serveEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(e2e::clipboard(), QLatin1String(DesktopHarness::kLocalAddress))
        << "nothing to copy left the clipboard alone";
    EXPECT_EQ(program_->state(), QProcess::Running);
}

TEST_F(CommandLineTest, TheInstanceTellsEachChangeOnceAndRefreshesWhenAsked) {
    startInstance();
    host_->listen(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"));
    const auto changedNames = [&] {
        QList<QStringList> all;
        for (const QDBusMessage& message :
             host_->signalsNamed(QStringLiteral("PropertiesChanged"))) {
            EXPECT_EQ(message.arguments().value(0).toString(), kInterface);
            EXPECT_TRUE(message.arguments().value(2).toStringList().isEmpty());
            all.append(qdbus_cast<QVariantMap>(message.arguments().value(1)).keys());
        }
        return all;
    };

    ip({"addr", "add", "192.0.2.20/24", "dev", QString::fromLatin1(DesktopHarness::kInterface)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return changedNames().size() == 1; }));
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(changedNames(), QList<QStringList>{QStringList{"LocalAddresses"}});

    removeRoute();
    ASSERT_TRUE(testsupport::waitUntil([&] { return changedNames().size() == 2; }));
    testsupport::serveEventsFor(std::chrono::milliseconds(500));
    ASSERT_EQ(changedNames().size(), 2);
    QStringList names = changedNames().at(1);
    names.sort();
    // Without a route no address is in use either.
    EXPECT_EQ(names, (QStringList{"AddressesInUse", "City", "Country", "CountryCode",
                                  "ExternalAddress", "Organisation", "Reachable", "Source"}));

    restoreRoute();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return property(QStringLiteral("ExternalAddress")).toString() == "203.0.113.7"; }));
    const int requests = double_.requests();
    const QDBusMessage refresh =
        host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    EXPECT_EQ(refresh.type(), QDBusMessage::ReplyMessage) << refresh.errorMessage().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return double_.requests() == requests + 1; }));
    testsupport::serveEventsFor(std::chrono::seconds(1));
    EXPECT_EQ(double_.requests(), requests + 1);
}

// The warning of an unexpected address as the desktop sees it: the item's attention state, the
// tooltip, the D-Bus status, and exactly two notifications at a real notification server.
TEST_F(CommandLineTest, AnUnexpectedAddressDrawsAttentionAndNotifiesWhenItStartsAndEnds) {
    QFile settings(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nwarnUnexpectedAddress=true\nexpectedCountries=GB\n");
    settings.close();
    harness_.start(QStringLiteral("notifications"), QStringLiteral("/usr/bin/python3"),
                   {"-m", "dbusmock", "--session", "--template", "notification_daemon"});
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !e2e::nameOwner(*host_, notifications).isEmpty();
    })) << harness_.log(QStringLiteral("notifications")).toStdString();
    startInstance();
    registerSniTypes();
    const QString item = e2e::waitForRegisteredItem(*host_, *program_).section(u'/', 0, 0);
    ASSERT_FALSE(item.isEmpty());
    const auto itemProperty = [&](const char* name) {
        return host_
            ->tryProperty(item, QStringLiteral("/StatusNotifierItem"),
                          QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name))
            .value_or(QVariant());
    };
    const auto itemToolTip = [&] {
        SniToolTip toolTip;
        itemProperty("ToolTip").value<QDBusArgument>() >> toolTip;
        return toolTip;
    };
    const auto toolTipBody = [&] { return itemToolTip().body; };
    const auto externalSection = [&] { return externalSectionOf(item); };
    // (title, body) of each Notify the server received.
    const auto notified = [&] {
        QList<QStringList> calls;
        const QDBusMessage reply = host_->call(
            notifications, notificationsPath, QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("GetMethodCalls"), {QStringLiteral("Notify")});
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 timestamp = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> timestamp >> arguments;
            list.endStructure();
            calls.append({arguments.value(3).toString(), arguments.value(4).toString()});
        }
        list.endArray();
        return calls;
    };

    EXPECT_EQ(itemProperty("Status").toString(), "Active");
    EXPECT_TRUE(property(QStringLiteral("Expected")).toBool());
    EXPECT_TRUE(notified().isEmpty());

    // The tunnel's exit changes country: the next answer is not the expected one.
    host_->listen(item, QStringLiteral("/StatusNotifierItem"),
                  QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewStatus"));
    double_.setReply(
        R"({"ip":"198.51.100.4","organisation":"Other Net","city":"Oslo","country":"Norway"})");
    host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return notified().size() == 1; }))
        << harness_.log(QStringLiteral("tarnwick")).toStdString();
    EXPECT_EQ(notified().at(0),
              (QStringList{"Unexpected external address",
                           "Your external IP address is 198.51.100.4 (Other Net, Oslo, Norway).\n"
                           "Its country, Norway, is not one of: GB."}));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return itemProperty("Status").toString() == "NeedsAttention"; }));
    EXPECT_EQ(host_->signalsNamed(QStringLiteral("NewStatus")).size(), 1);
    EXPECT_FALSE(demarshalled<IconPixmapList>(itemProperty("AttentionIconPixmap")).isEmpty());
    // The tooltip begins with it; under a title that says it already, the host is not told twice.
    EXPECT_EQ(toolTipBody(), "198.51.100.4");
    // This watcher's host draws no label: the title is the item's name and its tooltip's title.
    EXPECT_EQ(itemProperty("Title").toString(), "Unexpected address");
    EXPECT_EQ(itemToolTip().title, "Unexpected address");
    EXPECT_EQ(
        externalSection(),
        (QStringList{"Unexpected address#", "~Its country, Norway, is not one of: GB.#",
                     "198.51.100.4", "~Organisation: Other Net#", "~Location: Oslo, Norway#"}));
    EXPECT_FALSE(property(QStringLiteral("Expected")).toBool());
    EXPECT_FALSE(
        jsonOf(runTarnwick({QStringLiteral("--json")}).out).value("expected").toBool(true));

    double_.setReply(kReply);
    host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return notified().size() == 2; }));
    EXPECT_EQ(notified().at(1),
              (QStringList{"External address as expected",
                           "Your external IP address is now 203.0.113.7 (Example Networks, Leeds, "
                           "United Kingdom), as expected."}));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return itemProperty("Status").toString() == "Active"; }));
    EXPECT_EQ(toolTipBody(), "203.0.113.7");
    EXPECT_EQ(itemProperty("Title").toString(), "Tarnwick");
    EXPECT_EQ(itemToolTip().title, "Tarnwick");
    EXPECT_EQ(externalSection(), (QStringList{"203.0.113.7", "~Organisation: Example Networks#",
                                              "~Location: Leeds, United Kingdom#"}));
    EXPECT_TRUE(property(QStringLiteral("Expected")).toBool());
    testsupport::serveEventsFor(std::chrono::seconds(1));
    EXPECT_EQ(notified().size(), 2) << "one notification each way, nothing more";
}

// A lookup that fails and one that hangs, as the desktop and scripts see them: the line in the
// menu, the tooltip, and Reachable following the route without waiting.
TEST_F(CommandLineTest, TheMenuTellsAFailedLookupAndOneUnderWay) {
    startInstance();
    registerSniTypes();
    const QString item = e2e::waitForRegisteredItem(*host_, *program_).section(u'/', 0, 0);
    ASSERT_FALSE(item.isEmpty());

    double_.setReply("<html>Bad Gateway</html>");
    host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    const QStringList failed{"No answer from the lookup services#"};
    ASSERT_TRUE(testsupport::waitUntil([&] { return externalSectionOf(item) == failed; }))
        << externalSectionOf(item).join(u'|').toStdString();
    EXPECT_EQ(toolTipBodyOf(item), "No answer from the lookup services");
    EXPECT_TRUE(property(QStringLiteral("ExternalAddress")).toString().isEmpty());
    EXPECT_TRUE(property(QStringLiteral("Reachable")).toBool());

    removeRoute();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return externalSectionOf(item) == QStringList{"Not Connected#"}; }));
    EXPECT_FALSE(property(QStringLiteral("Reachable")).toBool());

    // The lookup over the returned route takes its time: the menu says so meanwhile.
    double_.setReply(kReply);
    double_.setDelay(20);
    restoreRoute();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return externalSectionOf(item) == QStringList{"Looking up…#"};
    })) << externalSectionOf(item).join(u'|').toStdString();
    EXPECT_EQ(toolTipBodyOf(item), "Looking up…");
    EXPECT_TRUE(property(QStringLiteral("Reachable")).toBool());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return double_.log().value(QStringLiteral("in_flight")).toInt() == 1; }));
    EXPECT_EQ(externalSectionOf(item), QStringList{"Looking up…#"}) << "while it is in flight";
}

// With a location database, the command alone asks an address-echo service only and takes the
// organisation and location from the database; a database that cannot be opened is told once
// and the full service answers as before.
TEST_F(CommandLineTest, AloneWithALocationDatabaseItAsksOnlyTheEchoService) {
    // Beside the full double, the same double as an echo service of the user's.
    const QByteArray services = R"([
        {"name": "Double", "url": "https://lookup.tarnwick.test/full",
         "fields": {"ip": "ip", "organisation": "organisation", "city": "city", "country": "country"}},
        {"name": "Echo", "url": "https://lookup.tarnwick.test/echo", "fields": {"ip": "ip"},
         "echoOnly": true}])";
    const auto write = [this](const char* name, const QByteArray& content) {
        QFile file(harness_.path(QStringLiteral("home/.config/tarnwick/") + QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("services.json", services);
    // What the service says of the address is not what the database says.
    double_.setReply(
        R"({"ip":"203.0.113.7","organisation":"Service Org","city":"Paris","country":"France"})");
    const QByteArray databases = QByteArray(TARNWICK_TEST_LOCATION_DATABASES);
    write("tarnwick.conf",
          "[General]\nlocationDatabase=true\nlocationDatabasePath=" + databases + "\n");

    const Result json = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(json.err.isEmpty()) << json.err.toStdString();
    EXPECT_EQ(jsonOf(json.out).value("external").toObject(),
              jsonOf(R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds",)"
                     R"("country":"United Kingdom","source":"Echo + local database",)"
                     R"("countryCode":"GB"})"))
        << json.out.toStdString();
    EXPECT_EQ(double_.log().value("paths").toArray(), QJsonArray{"/echo"});

    // A file that is no database: one line on stderr, and the full service as before.
    write("tarnwick.conf", "[General]\nlocationDatabase=true\nlocationDatabasePath=" + databases +
                               "/../../CMakeCache.txt\n");
    const Result fallback = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(fallback.exitCode, 0) << fallback.err.toStdString();
    const QList<QByteArray> lines = fallback.err.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << fallback.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith("tarnwick.geo: Cannot open ")) << fallback.err.toStdString();
    EXPECT_EQ(jsonOf(fallback.out).value("external").toObject(),
              jsonOf(R"({"ip":"203.0.113.7","organisation":"Service Org","city":"Paris",)"
                     R"("country":"France","source":"Double","countryCode":"FR"})"))
        << fallback.out.toStdString();
    EXPECT_EQ(double_.log().value("paths").toArray(), (QJsonArray{"/echo", "/full"}));
}

// However long what a service, the services file or a database says, the command prints a few
// hundred characters of each text: its start, cut at a character, and an ellipsis.
TEST_F(CommandLineTest, AloneLongTextsOfTheServiceTheFileAndTheDatabaseAreCut) {
    const QByteArray name(100'000, 'N');
    const QByteArray services = R"([
        {"name": ")" + name + R"(", "url": "https://lookup.tarnwick.test/full",
         "fields": {"ip": "ip", "organisation": "organisation", "city": "city", "country": "country"}},
        {"name": "Echo", "url": "https://lookup.tarnwick.test/echo", "fields": {"ip": "ip"},
         "echoOnly": true}])";
    const auto write = [this](const char* file, const QByteArray& content) {
        QFile out(harness_.path(QStringLiteral("home/.config/tarnwick/") + QLatin1String(file)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    };
    write("services.json", services);
    // Within the reply's 1 MiB; the address is where the test database holds long texts too.
    double_.setReply(R"({"ip":"192.0.2.130","organisation":")" + QByteArray(300'000, 'O') +
                     R"(","city":")" + QByteArray(300'000, 'C') + R"(","country":")" +
                     QByteArray(300'000, 'K') + R"("})");
    const auto cut = [](const QString& start) {
        return (start + QStringLiteral("…")).toStdString();
    };
    // A text as a failing check shows it: whole while short, else its length.
    const auto shown = [](const QJsonValue& value) {
        const QString text = value.toString();
        return (text.size() <= 300 ? text : QStringLiteral("%1 characters").arg(text.size()))
            .toStdString();
    };

    const Result json = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(json.err.isEmpty()) << json.err.left(300).toStdString();
    EXPECT_LT(json.out.size(), 2'000) << json.out.left(300).toStdString();
    const QJsonObject external = jsonOf(json.out).value("external").toObject();
    EXPECT_EQ(shown(external.value("organisation")), cut(QString(255, QLatin1Char('O'))));
    EXPECT_EQ(shown(external.value("city")), cut(QString(255, QLatin1Char('C'))));
    EXPECT_EQ(shown(external.value("country")), cut(QString(255, QLatin1Char('K'))));
    EXPECT_EQ(shown(external.value("source")), cut(QString(255, QLatin1Char('N'))));

    // The database's long record (tests/support/make_location_databases.pl).
    write("tarnwick.conf", "[General]\nlocationDatabase=true\nlocationDatabasePath=" +
                               QByteArray(TARNWICK_TEST_LOCATION_DATABASES) + "\n");
    const Result located = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(located.exitCode, 0) << located.err.toStdString();
    EXPECT_LT(located.out.size(), 2'000) << located.out.left(300).toStdString();
    const QJsonObject fromDatabase = jsonOf(located.out).value("external").toObject();
    EXPECT_EQ(shown(fromDatabase.value("organisation")),
              cut(QStringLiteral("Example Networks ").repeated(15).trimmed()));
    // The 255th code unit would be half of an emoji: the cut comes before it.
    EXPECT_EQ(shown(fromDatabase.value("city")), cut(QString(254, QLatin1Char('x'))));
    EXPECT_EQ(shown(fromDatabase.value("country")), cut(QString(255, QChar(0xDC))));
    EXPECT_EQ(shown(fromDatabase.value("source")), "Echo + local database");
}

// The program in the status area records the address it looked up; --history reads the file
// without it.
TEST_F(CommandLineTest, HistoryPrintsWhatTheRunningProgramRecorded) {
    const Result empty = runTarnwick({QStringLiteral("--history"), QStringLiteral("--json")});
    ASSERT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.out, "[]\n");

    startInstance();
    QJsonArray entries;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const Result json = runTarnwick({QStringLiteral("--history"), QStringLiteral("--json")});
        entries = QJsonDocument::fromJson(json.out).array();
        return json.exitCode == 0 && !entries.isEmpty();
    })) << harness_.log(QStringLiteral("tarnwick")).toStdString();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.at(0).toObject();
    EXPECT_EQ(entry.value("address").toString(), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(entry.value("organisation").toString(), QStringLiteral("Example Networks"));
    EXPECT_EQ(entry.value("country").toString(), QStringLiteral("United Kingdom"));
    EXPECT_FALSE(entry.value("source").toString().isEmpty());
    EXPECT_TRUE(entry.value("time").toString().endsWith(u'Z'));

    const Result table = runTarnwick({QStringLiteral("--history")});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.contains("203.0.113.7  Example Networks  Leeds, United Kingdom"))
        << table.out.toStdString();
    const QFile file(qEnvironmentVariable("XDG_STATE_HOME") +
                     QStringLiteral("/tarnwick/history.jsonl"));
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// The country's flag, from a folder laid out as Debian's iso-flags-png-320x240 package lays it
// out, found through the XDG data folders as the installed package is.
class CountryFlagProgramTest : public CommandLineTest {
protected:
    // A 320x240 flag, red on its left half and blue on its right, as gb.png when installed;
    // address mode with the flag.
    void startWithFlags(bool installed) {
        const QString data = harness_.path(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/iso-flags-png-320x240")));
        if (installed) {
            QImage flag(320, 240, QImage::Format_RGB32);
            flag.fill(Qt::red);
            for (int y = 0; y < flag.height(); ++y) {
                for (int x = flag.width() / 2; x < flag.width(); ++x) {
                    flag.setPixelColor(x, y, Qt::blue);
                }
            }
            ASSERT_TRUE(flag.save(data + QStringLiteral("/iso-flags-png-320x240/gb.png"), "PNG"));
        }
        qputenv("XDG_DATA_HOME", harness_.path(QStringLiteral("home/.local/share")).toUtf8());
        qputenv("XDG_DATA_DIRS", data.toUtf8());
        QFile settings(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\nshowIpAddress=true\nshowCountryFlag=true\n");
        settings.close();
        startInstance();
        registerSniTypes();
        item_ = e2e::waitForRegisteredItem(*host_, *program_).section(u'/', 0, 0);
        ASSERT_FALSE(item_.isEmpty());
    }

    // The location line's properties as GetLayout gives them.
    QVariantMap locationLine() {
        for (const DBusMenuLayoutItem& child : host_->layout(item_).children) {
            if (child.properties.value(QStringLiteral("label"))
                    .toString()
                    .startsWith("Location: ")) {
                return child.properties;
            }
        }
        return {};
    }

    QString item_;
};

TEST_F(CountryFlagProgramTest, TheLocationLineCarriesTheFlagAndThePanelItsPair) {
    startWithFlags(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !locationLine().isEmpty(); }));
    const QVariantMap line = locationLine();
    EXPECT_EQ(line.value(QStringLiteral("label")).toString(),
              QStringLiteral("Location: Leeds, United Kingdom"));
    const QByteArray png = line.value(QStringLiteral("icon-data")).toByteArray();
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n")) << "no PNG in icon-data";
    const QImage icon = QImage::fromData(png, "PNG");
    ASSERT_FALSE(icon.isNull());
    // Scaled down as a menu icon, the flag's shape kept.
    EXPECT_LE(icon.width(), 32);
    EXPECT_EQ(icon.width() * 3, icon.height() * 4);
    EXPECT_EQ(icon.pixelColor(1, icon.height() / 2), QColor(Qt::red));
    EXPECT_EQ(icon.pixelColor(icon.width() - 2, icon.height() / 2), QColor(Qt::blue));

    const QString gb = QStringLiteral("\U0001F1EC\U0001F1E7");
    EXPECT_EQ(itemProperty(item_, "XAyatanaLabel").toString(), gb + QStringLiteral(" 203.0.113.7"));
    EXPECT_EQ(toolTipBodyOf(item_),
              QStringLiteral("Example Networks\n") + gb + QStringLiteral(" Leeds, United Kingdom"));

    // Scripts get the code, from the running program.
    EXPECT_EQ(property(QStringLiteral("CountryCode")).toString(), QStringLiteral("GB"));
    const Result json = runTarnwick({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(jsonOf(json.out).value("external").toObject().value("countryCode").toString(),
              QStringLiteral("GB"))
        << json.out.toStdString();

    // The exit moves to a country without an installed flag: the icon goes, the code follows.
    double_.setReply(
        R"({"ip":"198.51.100.4","organisation":"Other Net","city":"Oslo","country":"Norway"})");
    host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return property(QStringLiteral("CountryCode")).toString() == "NO";
    })) << harness_.log(QStringLiteral("tarnwick")).toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return locationLine().value(QStringLiteral("label")).toString() ==
               QStringLiteral("Location: Oslo, Norway");
    }));
    EXPECT_FALSE(locationLine().contains(QStringLiteral("icon-data")));
    EXPECT_EQ(itemProperty(item_, "XAyatanaLabel").toString(),
              QStringLiteral("\U0001F1F3\U0001F1F4 198.51.100.4"));
}

TEST_F(CountryFlagProgramTest, WithoutTheFlagsTheLocationLineHasNoIcon) {
    startWithFlags(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !locationLine().isEmpty(); }));
    EXPECT_FALSE(locationLine().contains(QStringLiteral("icon-data")));
    // The pair needs no picture: the panel still has it.
    EXPECT_EQ(itemProperty(item_, "XAyatanaLabel").toString(),
              QStringLiteral("\U0001F1EC\U0001F1E7 203.0.113.7"));
    EXPECT_EQ(property(QStringLiteral("CountryCode")).toString(), QStringLiteral("GB"));
}

}  // namespace
