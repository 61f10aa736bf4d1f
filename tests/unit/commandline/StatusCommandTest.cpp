// SPDX-License-Identifier: GPL-3.0-or-later
// The commands --list, --json and --watch on fakes: when they ask the running program, when
// they work alone, and what they print.
#include "commandline/StandaloneStatus.h"
#include "commandline/StatusCommand.h"
#include "externaladdress/LookupService.h"
#include "settings/SettingsKeys.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Command = CommandLineOptions::Command;
using Format = CommandLineOptions::Format;

const QUrl kLookupUrl(QStringLiteral("https://lookup.test/"));
const QByteArray kReply =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";

AddressStatus instanceStatus(const QString& ip) {
    AddressStatus status;
    status.local = {
        {QStringLiteral("eth0"), QStringLiteral("192.0.2.10"), QStringLiteral("Ethernet")}};
    status.external = ExternalAddressRecord{ip, QStringLiteral("Org"), QStringLiteral("City"),
                                            QStringLiteral("Land"), QStringLiteral("svc")};
    status.reachable = true;
    return status;
}

class StatusCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        err.open(QIODevice::ReadWrite);
        fakes.interfaceLister.records = {
            {QStringLiteral("eth0"), AddressFamily::IPv4, QStringLiteral("192.0.2.10"), false,
             InterfaceKind::Ethernet},
            {QStringLiteral("lo"), AddressFamily::IPv4, QStringLiteral("127.0.0.1"), true,
             InterfaceKind::Loopback}};
    }

    void run(Command command, Format format = Format::Text, bool lookup = true) {
        platform = fakes.platform();
        command_ = std::make_unique<StatusCommand>(
            CommandLineOptions{command, format, lookup}, instance,
            [this, lookup] {
                ++standalonesMade;
                return std::make_unique<StandaloneStatus>(
                    platform,
                    QList{LookupService::inLookupFormat(QStringLiteral("svc"), kLookupUrl)},
                    lookup);
            },
            out, err);
        QObject::connect(command_.get(), &StatusCommand::finished,
                         [this](int code) { exitCode = code; });
        command_->start();
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    QStringList printedLines() const {
        return QString::fromUtf8(out.taken).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QJsonObject json(const QString& line) {
        return QJsonDocument::fromJson(line.toUtf8()).object();
    }

    FakePlatform fakes;
    Platform platform;
    FakeRunningInstance instance;
    FakeCommandOutput out;
    QBuffer err;
    std::unique_ptr<StatusCommand> command_;
    std::optional<int> exitCode;
    int standalonesMade = 0;
};

TEST_F(StatusCommandTest, AskingTheRunningProgramLooksNothingUp) {
    instance.running = true;
    instance.status = instanceStatus(QStringLiteral("198.51.100.1"));
    run(Command::Json);
    EXPECT_EQ(exitCode, 0);
    const QStringList lines = printedLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(json(lines[0]).value("external").toObject().value("ip").toString(),
              QStringLiteral("198.51.100.1"));
    EXPECT_EQ(standalonesMade, 0);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    EXPECT_EQ(fakes.interfaceLister.calls, 0);
    EXPECT_TRUE(err.data().isEmpty());
}

TEST_F(StatusCommandTest, ARunningProgramThatDoesNotAnswerIsAnError) {
    instance.running = true;  // and no status
    run(Command::List);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(out.taken.isEmpty());
    EXPECT_EQ(err.data(), QByteArray("tarnwick: the running Tarnwick did not answer: Timeout\n"));
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
}

TEST_F(StatusCommandTest, AloneItReadsTheNetworkAndLooksTheAddressUp) {
    run(Command::Json);
    EXPECT_FALSE(exitCode) << "nothing is printed before the answer";
    ASSERT_EQ(fakes.httpClient.requested, QList{kLookupUrl});
    fakes.httpClient.replyBody(kReply);
    settle();
    EXPECT_EQ(exitCode, 0);
    const QStringList lines = printedLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(
        json(lines[0]),
        json(R"({"local":[{"interface":"eth0","address":"192.0.2.10","kind":"Ethernet",)"
             R"("up":true,"inUse":false}],)"
             R"("external":{"ip":"203.0.113.7","organisation":"Example Networks",)"
             R"("city":"Leeds","country":"United Kingdom","source":"svc","countryCode":"GB"},)"
             R"("externalV6":null,"reachable":true,"expected":true,"lookup":""})"));
}

// Alone, the command holds the answer to the user's expected addresses as the program would.
TEST_F(StatusCommandTest, AloneItTellsWhetherTheAddressIsExpected) {
    fakes.userDefaults.values[settingskeys::kWarnUnexpectedAddress] = true;
    fakes.userDefaults.values[settingskeys::kExpectedCountries] = QStringList{QStringLiteral("SE")};
    run(Command::Json);
    fakes.httpClient.replyBody(kReply);
    settle();
    ASSERT_EQ(printedLines().size(), 1);
    EXPECT_FALSE(json(printedLines()[0]).value("expected").toBool(true));
}

TEST_F(StatusCommandTest, AloneWithoutLookupNothingIsAsked) {
    run(Command::Json, Format::Text, false);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    const QJsonObject printed = json(printedLines().value(0));
    EXPECT_TRUE(printed.value("external").isNull());
    EXPECT_TRUE(printed.value("reachable").toBool());
    EXPECT_EQ(printed.value("local").toArray().size(), 1);
    EXPECT_EQ(printed.value("lookup").toString(), QStringLiteral("off"));
}

// Off by the user's setting or by --no-lookup, --list says so as the menu does, route or none.
TEST_F(StatusCommandTest, AloneTheUsersLookupsOffCounts) {
    fakes.userDefaults.values[settingskeys::kExternalLookups] = false;
    run(Command::Json);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    EXPECT_TRUE(json(printedLines().value(0)).value("external").isNull());
    EXPECT_EQ(json(printedLines().value(0)).value("lookup").toString(), QStringLiteral("off"));

    for (const bool route : {true, false}) {
        out.taken.clear();
        fakes.reachabilityProbe.flags =
            route ? ReachabilityFlags(ReachabilityFlag::Reachable) : ReachabilityFlags();
        run(Command::List, Format::Text, route);
        EXPECT_TRUE(out.taken.endsWith("External address:  Lookups off\n")) << out.taken.data();
    }
}

TEST_F(StatusCommandTest, AloneWithoutARouteItAnswersAtOnce) {
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    run(Command::List);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(out.taken).contains(QStringLiteral("Not Connected")));
}

TEST_F(StatusCommandTest, AloneEveryServiceFailingStillAnswers) {
    run(Command::Json);
    fakes.httpClient.replyBody("not json", 200);
    settle();
    EXPECT_EQ(exitCode, 0);
    const QJsonObject printed = json(printedLines().value(0));
    EXPECT_TRUE(printed.value("external").isNull());
    EXPECT_TRUE(printed.value("reachable").toBool());
    EXPECT_EQ(printed.value("lookup").toString(), QStringLiteral("failed"));

    out.taken.clear();
    run(Command::List);
    EXPECT_TRUE(out.taken.isEmpty()) << "nothing is printed before the verdict";
    fakes.httpClient.replyBody("", 503);
    settle();
    EXPECT_TRUE(out.taken.endsWith("External address:  No answer from the lookup services\n"))
        << out.taken.data();
}

TEST_F(StatusCommandTest, WatchFollowsTheRunningProgramAndPrintsOnlyWhatIsNew) {
    instance.running = true;
    instance.status = instanceStatus(QStringLiteral("198.51.100.1"));
    run(Command::Watch, Format::Waybar);
    instance.change(instanceStatus(QStringLiteral("198.51.100.1")));  // nothing new
    AddressStatus organisationOnly = instanceStatus(QStringLiteral("198.51.100.1"));
    organisationOnly.external->organisation = QStringLiteral("Other Org");
    instance.change(organisationOnly);
    AddressStatus gone;
    instance.change(gone);
    EXPECT_FALSE(exitCode);
    EXPECT_EQ(
        printedLines(),
        QStringList(
            {R"({"class":"connected","text":"198.51.100.1","tooltip":"Org\nCity, Land"})",
             R"({"class":"connected","text":"198.51.100.1","tooltip":"Other Org\nCity, Land"})",
             R"({"class":"disconnected","text":"Not Connected","tooltip":""})"}));
    EXPECT_EQ(standalonesMade, 0);
}

// A bar that stopped reading: of the changes meanwhile only the latest is printed once it reads
// again; a line it has a part of is finished first, whole.
TEST_F(StatusCommandTest, WatchPrintsOnlyTheLatestLineOnceItsReaderReadsAgain) {
    const QByteArray first = "198.51.100.1\n";
    struct Case {
        const char* name;
        qint64 room;  // what the reader takes before it stops reading
        QByteArray printed;
    };
    for (const Case& tried : {Case{"nothing", 0, "198.51.100.99\n"},
                              Case{"part of the first line", 5, first + "198.51.100.99\n"}}) {
        SCOPED_TRACE(tried.name);
        out.taken.clear();
        out.room = tried.room;
        instance.running = true;
        instance.status = instanceStatus(QStringLiteral("198.51.100.1"));
        run(Command::Watch, Format::Text);
        for (int i = 2; i <= 99; ++i) {
            instance.change(instanceStatus(QStringLiteral("198.51.100.%1").arg(i)));
        }
        EXPECT_TRUE(out.waitingForRoom);
        EXPECT_EQ(out.taken, first.left(tried.room));
        out.makeRoom();
        EXPECT_EQ(out.taken, tried.printed);
        EXPECT_FALSE(exitCode);
    }
}

TEST_F(StatusCommandTest, WatchPrintsNothingWhenTheStateCameBackMeanwhile) {
    out.room = 4;
    instance.running = true;
    instance.status = instanceStatus(QStringLiteral("198.51.100.1"));
    run(Command::Watch, Format::Text);
    instance.change(instanceStatus(QStringLiteral("198.51.100.2")));
    instance.change(instanceStatus(QStringLiteral("198.51.100.1")));
    out.makeRoom();
    EXPECT_EQ(out.taken, "198.51.100.1\n");
}

// A bar that goes ends the watch as it ends it by closing the pipe; any other output that
// cannot be written is an error.
TEST_F(StatusCommandTest, WatchEndsWhenItsOutputEnds) {
    struct Case {
        CommandOutput::State state;
        int exitCode;
        QByteArray error;
    };
    for (const Case& tried :
         {Case{CommandOutput::State::ReaderGone, 0, ""},
          Case{CommandOutput::State::Failed, 1,
               "tarnwick: cannot write the output: No space left on device\n"}}) {
        out.taken.clear();
        out.makeRoom(0);
        err.buffer().clear();
        err.seek(0);
        exitCode.reset();
        instance.running = true;
        instance.status = instanceStatus(QStringLiteral("198.51.100.1"));
        run(Command::Watch, Format::Text);
        ASSERT_FALSE(exitCode);
        out.end(tried.state, QStringLiteral("No space left on device"));
        EXPECT_EQ(exitCode, tried.exitCode);
        EXPECT_EQ(err.data(), tried.error);
        // Nothing more is tried.
        out.state = CommandOutput::State::Open;
        out.makeRoom();
        instance.change(instanceStatus(QStringLiteral("198.51.100.2")));
        EXPECT_TRUE(out.taken.isEmpty());
    }
}

TEST_F(StatusCommandTest, AOneShotCommandEndsOnceItsAnswerIsWritten) {
    out.room = 3;
    instance.running = true;
    instance.status = instanceStatus(QStringLiteral("198.51.100.1"));
    run(Command::Json);
    EXPECT_FALSE(exitCode);
    out.makeRoom();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(json(QString::fromUtf8(out.taken)).value("external").toObject().value("ip"),
              QStringLiteral("198.51.100.1"));
}

// The program that does not answer at first holds nothing up: its first answer is the first
// line.
TEST_F(StatusCommandTest, WatchPrintsOnceARunningProgramFirstAnswers) {
    instance.running = true;  // and no status yet
    run(Command::Watch, Format::Text);
    EXPECT_TRUE(out.taken.isEmpty());
    instance.change(instanceStatus(QStringLiteral("198.51.100.1")));
    EXPECT_EQ(printedLines(), QStringList{QStringLiteral("198.51.100.1")});
    EXPECT_EQ(standalonesMade, 0);
    EXPECT_FALSE(exitCode);
}

TEST_F(StatusCommandTest, WatchWorksAloneWhileNoProgramRunsAndHandsOverWhenOneComes) {
    run(Command::Watch, Format::Text);
    ASSERT_EQ(standalonesMade, 1);
    ASSERT_TRUE(fakes.lastMonitor);
    fakes.lastMonitor->postChange();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    fakes.httpClient.replyBody(kReply);
    EXPECT_EQ(printedLines(),
              QStringList({QStringLiteral("Looking up…"), QStringLiteral("203.0.113.7")}));

    // A lookup in flight when the program comes is dropped: the program's serve from now on.
    fakes.lastMonitor->postChange();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    instance.appear(instanceStatus(QStringLiteral("198.51.100.1")));
    EXPECT_FALSE(fakes.lastMonitor) << "the command's own monitor goes";
    EXPECT_TRUE(fakes.httpClient.pending.empty());
    EXPECT_EQ(printedLines().value(2), QStringLiteral("198.51.100.1"));

    // It goes: the command works alone again.
    instance.disappear();
    ASSERT_EQ(standalonesMade, 2);
    ASSERT_TRUE(fakes.lastMonitor);
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(printedLines().value(3), QStringLiteral("Not Connected"));
    EXPECT_FALSE(exitCode);
}

// A lookup that hangs holds up nothing but the external part: the first line says it is under
// way, in every format, and the answer is the next line.
TEST_F(StatusCommandTest, WatchPrintsItsFirstLineBeforeAnyLookupAnswers) {
    struct Case {
        Format format;
        QString first;
        QString answered;
    };
    const Case cases[] = {
        {Format::Text, QStringLiteral("Looking up…"), QStringLiteral("203.0.113.7")},
        {Format::Waybar,
         QStringLiteral(R"({"class":"looking-up","text":"Looking up…","tooltip":""})"),
         QStringLiteral(R"({"class":["connected","country-gb"],"text":"203.0.113.7",)"
                        R"("tooltip":"Example Networks\nLeeds, United Kingdom"})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        out.taken.clear();
        instance.watchable = false;
        run(Command::Watch, c.format);
        ASSERT_TRUE(fakes.lastMonitor);
        fakes.lastMonitor->postChange();
        settle();
        ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
        EXPECT_EQ(printedLines(), QStringList{c.first});
        fakes.httpClient.replyBody(kReply);
        EXPECT_EQ(printedLines(), QStringList({c.first, c.answered}));
    }

    out.taken.clear();
    run(Command::Watch, Format::Json);
    fakes.lastMonitor->postChange();
    settle();
    ASSERT_EQ(printedLines().size(), 1);
    const QJsonObject first = json(printedLines().value(0));
    EXPECT_TRUE(first.value("external").isNull());
    EXPECT_EQ(first.value("lookup").toString(), QStringLiteral("looking-up"));
    EXPECT_TRUE(first.value("reachable").toBool());
    EXPECT_EQ(first.value("local").toArray().size(), 1);
    // Every service failing is a line of its own.
    fakes.httpClient.replyBody("", 503);
    ASSERT_EQ(printedLines().size(), 2);
    EXPECT_EQ(json(printedLines().value(1)).value("lookup").toString(), QStringLiteral("failed"));
    EXPECT_FALSE(exitCode);
}

// What the old rule kept: an address held while the lookup that may replace it is awaited is
// not printed as current; the new answer comes as the next line.
TEST_F(StatusCommandTest, WatchPrintsNoHeldAddressWhileItsNewLookupIsAwaited) {
    instance.watchable = false;
    run(Command::Watch, Format::Text);
    fakes.lastMonitor->postChange();
    fakes.httpClient.replyBody(kReply);
    ASSERT_EQ(printedLines().size(), 2);
    fakes.interfaceLister.records.append({QStringLiteral("wlan0"), AddressFamily::IPv4,
                                          QStringLiteral("192.0.2.77"), false,
                                          InterfaceKind::Wireless});
    fakes.lastMonitor->postChange();
    settle();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    EXPECT_EQ(printedLines().size(), 2);
    fakes.httpClient.replyBody(R"({"ip":"198.51.100.4"})");
    EXPECT_EQ(printedLines().value(2), QStringLiteral("198.51.100.4"));

    // The route goes while the next lookup is awaited: that is known at once.
    fakes.lastMonitor->postChange();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.lastMonitor->postChange();
    EXPECT_EQ(printedLines().value(3), QStringLiteral("Not Connected"));
    EXPECT_EQ(printedLines().size(), 4);
}

// Following a running program, its lookup state is what it publishes.
TEST_F(StatusCommandTest, WatchTellsTheRunningProgramsLookupState) {
    instance.running = true;
    AddressStatus lookingUp = instanceStatus(QString());
    lookingUp.external.reset();
    lookingUp.lookupState = LookupState::LookingUp;
    instance.status = lookingUp;
    run(Command::Watch, Format::Waybar);
    AddressStatus failed = lookingUp;
    failed.lookupState = LookupState::Failed;
    instance.change(failed);
    EXPECT_EQ(printedLines(),
              QStringList({R"({"class":"looking-up","text":"Looking up…","tooltip":""})",
                           R"({"class":"connected","text":"No external address",)"
                           R"("tooltip":"No answer from the lookup services"})"}));
    EXPECT_EQ(standalonesMade, 0);
}

TEST_F(StatusCommandTest, WatchWithoutASessionBusWorksAlone) {
    instance.watchable = false;
    run(Command::Watch, Format::Json, false);
    ASSERT_TRUE(fakes.lastMonitor);
    fakes.lastMonitor->postChange();
    EXPECT_EQ(printedLines().size(), 1);
    // A new address is a new line; the same state again is none.
    fakes.interfaceLister.records.append({QStringLiteral("wlan0"), AddressFamily::IPv4,
                                          QStringLiteral("192.0.2.77"), false,
                                          InterfaceKind::Wireless});
    fakes.lastMonitor->postChange();
    fakes.lastMonitor->postChange();
    const QStringList lines = printedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(json(lines[1]).value("local").toArray().size(), 2);
    EXPECT_TRUE(fakes.httpClient.requested.isEmpty());
}

TEST_F(StatusCommandTest, WatchThatCannotWatchTheNetworkEndsWithAnError) {
    fakes.monitorCreationFails = true;
    run(Command::Watch);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err.data(), QByteArray("tarnwick: Address family not supported by protocol\n"));
}

TEST_F(StatusCommandTest, AloneTheUsersIPv6SettingCounts) {
    fakes.userDefaults.values[settingskeys::kShowIPv6Addresses] = true;
    fakes.reachabilityProbe.flags = ReachabilityFlags();
    fakes.reachabilityProbe.ipv6Flags = ReachabilityFlag::Reachable;
    InterfaceAddress global{QStringLiteral("eth0"), AddressFamily::IPv6,
                            QStringLiteral("2001:db8::10"), false, InterfaceKind::Ethernet};
    global.globalScope = true;
    fakes.interfaceLister.records.append(global);
    LookupService six = LookupService::inLookupFormat(QStringLiteral("six"), kLookupUrl);
    six.family = ServiceFamily::ipv6;
    platform = fakes.platform();
    StandaloneStatus status(platform, {six}, true);
    std::optional<AddressStatus> told;
    QObject::connect(&status, &StandaloneStatus::statusChanged,
                     [&told](const AddressStatus& s) { told = s; });
    status.read();
    ASSERT_EQ(fakes.httpClient.pending.size(), 1U);
    EXPECT_EQ(fakes.httpClient.pending.front().family, IpFamily::IPv6);
    fakes.httpClient.replyBody(R"({"ip":"2001:db8::99"})");
    ASSERT_TRUE(told);
    EXPECT_EQ(told->local.size(), 2);
    EXPECT_EQ(told->local.value(1).address, QStringLiteral("2001:db8::10"));
    ASSERT_TRUE(told->external);
    EXPECT_EQ(told->external->ip, QStringLiteral("2001:db8::99"));
    EXPECT_EQ(told->externalV6, QStringLiteral("2001:db8::99"));
}

}  // namespace
