// SPDX-License-Identifier: GPL-3.0-or-later
// What a command sees of the running program: BusRunningInstance on the test's connection
// against a BusStatusPublisher on another connection to the same private bus.
#include "platform/linux/dbusapi/BusNames.h"
#include "platform/linux/dbusapi/BusRunningInstance.h"
#include "platform/linux/dbusapi/LocalAddressMarshalling.h"
#include "tests/integration/dbusapi/PublisherThread.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <ostream>

namespace {

// The interface's name with properties of the wrong types, as a broken peer might offer it.
class MisshapenTarnwick : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tarnwick.Tarnwick1")
    Q_PROPERTY(int ExternalAddress READ number)
    Q_PROPERTY(QString City READ text)

public:
    int number() const { return 7; }
    QString text() const { return QStringLiteral("Basel"); }
};

// The interface as a program from before Copy offers it: Refresh, and no Copy.
class OlderTarnwick : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tarnwick.Tarnwick1")

public slots:
    void Refresh() {}
};

// Everything a RunningInstance tells while watched.
struct Heard {
    QList<AddressStatus> statuses;
    int appeared = 0;
    int disappeared = 0;
};

class BusRunningInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    }

    void follow(BusRunningInstance& instance) {
        QObject::connect(&instance, &RunningInstance::statusChanged,
                         [this](const AddressStatus& status) { heard.statuses.append(status); });
        QObject::connect(&instance, &RunningInstance::appeared, [this] { ++heard.appeared; });
        QObject::connect(&instance, &RunningInstance::disappeared, [this] { ++heard.disappeared; });
    }

    testsupport::PrivateSessionBus bus;
    PublisherThread publisher;
    Heard heard;
};

TEST_F(BusRunningInstanceTest, IsRunningWhileTheNameHasAnOwner) {
    BusRunningInstance instance;
    EXPECT_FALSE(instance.isRunning());
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    EXPECT_TRUE(instance.isRunning());
    publisher.stop();
    EXPECT_FALSE(instance.isRunning());
}

TEST_F(BusRunningInstanceTest, ReadStatusGivesWhatWasPublished) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    AddressStatus noExternal = fullStatus();
    noExternal.external.reset();
    AddressStatus externalOnlyAddress;
    externalOnlyAddress.external =
        ExternalAddressRecord{QStringLiteral("2001:db8::9"), {}, {}, {}, {}};
    AddressStatus lookingUp = noExternal;
    lookingUp.lookupState = LookupState::LookingUp;
    AddressStatus off = noExternal;
    off.lookupState = LookupState::Off;
    BusRunningInstance instance;
    for (const AddressStatus& status :
         {fullStatus(), noExternal, externalOnlyAddress, lookingUp, off, AddressStatus{}}) {
        publisher.publish(status);
        QString error;
        const std::optional<AddressStatus> read = instance.readStatus(&error);
        ASSERT_TRUE(read) << qPrintable(error);
        EXPECT_EQ(*read, status);
    }
}

TEST_F(BusRunningInstanceTest, CopyTellsWhatBecameOfIt) {
    using Outcome = CopyResult::Outcome;
    BusRunningInstance instance;
    const CopyResult alone = instance.copy(CopiedAddress::External);
    EXPECT_EQ(alone.outcome, Outcome::NotRunning) << qPrintable(alone.text);

    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    publisher.publish(fullStatus());
    const CopyResult copied = instance.copy(CopiedAddress::External);
    EXPECT_EQ(copied.outcome, Outcome::Copied) << qPrintable(copied.text);
    EXPECT_EQ(copied.text, QStringLiteral("203.0.113.7"));
    // None marked in use: the first whose interface is up.
    const CopyResult local = instance.copy(CopiedAddress::Local);
    EXPECT_EQ(local.outcome, Outcome::Copied) << qPrintable(local.text);
    EXPECT_EQ(local.text, QStringLiteral("192.168.1.20"));

    publisher.publish(AddressStatus());
    const CopyResult nothing = instance.copy(CopiedAddress::External);
    EXPECT_EQ(nothing.outcome, Outcome::NothingToCopy);
    EXPECT_EQ(nothing.text, QStringLiteral("No external address is known"));
    EXPECT_EQ(publisher.copies(), (QStringList{"203.0.113.7", "192.168.1.20"}));
}

// A program from before Copy: its object has no such method.
TEST_F(BusRunningInstanceTest, CopyAtAnOlderProgramSaysItCannot) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    OlderTarnwick* older = nullptr;
    publisher.run([&older](QDBusConnection& connection) {
        older = new OlderTarnwick;
        connection.unregisterObject(tarnwickbus::objectPath());
        connection.registerObject(tarnwickbus::objectPath(), older,
                                  QDBusConnection::ExportAllSlots);
    });
    const CopyResult result = BusRunningInstance().copy(CopiedAddress::External);
    EXPECT_EQ(result.outcome, CopyResult::Outcome::Failed);
    EXPECT_TRUE(result.text.contains(QStringLiteral("older"))) << qPrintable(result.text);
    publisher.run([older](QDBusConnection& connection) {
        connection.unregisterObject(tarnwickbus::objectPath());
        delete older;
    });
}

TEST_F(BusRunningInstanceTest, ReadStatusSaysWhyThereIsNone) {
    QString error;
    EXPECT_FALSE(BusRunningInstance().readStatus(&error));
    EXPECT_EQ(error, QStringLiteral("Tarnwick is not running in this session"));

    const QDBusConnection nowhere(QStringLiteral("never-connected"));
    EXPECT_FALSE(BusRunningInstance(nowhere).readStatus(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("no session bus"))) << qPrintable(error);
    EXPECT_FALSE(BusRunningInstance(nowhere).isRunning());
    EXPECT_FALSE(BusRunningInstance(nowhere).watch(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("no session bus"))) << qPrintable(error);
}

TEST_F(BusRunningInstanceTest, APeerWithWrongTypesGivesTheReasonAndNoStatus) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    MisshapenTarnwick* misshapen = nullptr;
    publisher.run([&misshapen](QDBusConnection& connection) {
        misshapen = new MisshapenTarnwick;
        connection.unregisterObject(tarnwickbus::objectPath());
        connection.registerObject(tarnwickbus::objectPath(), misshapen,
                                  QDBusConnection::ExportAllProperties);
    });
    BusRunningInstance instance;
    follow(instance);
    QString error;
    EXPECT_FALSE(instance.readStatus(&error));
    EXPECT_EQ(error,
              QStringLiteral(
                  "the running Tarnwick answered out of form: ExternalAddress is not a string"));

    // Watching reads it too, and has nothing to tell.
    ASSERT_TRUE(instance.watch(&error)) << qPrintable(error);
    publisher.publish(fullStatus());
    testsupport::serveEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(heard.statuses.isEmpty());
    publisher.run([misshapen](QDBusConnection& connection) {
        connection.unregisterObject(tarnwickbus::objectPath());
        delete misshapen;
    });
}

TEST_F(BusRunningInstanceTest, ReadStatusTellsOfAPeerThatDoesNotAnswer) {
    // In another process: a thread of this one that stops answering stops Qt D-Bus's own thread.
    QProcess owner;
    owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    owner.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TARNWICK_SILENT_OWNER), bus.address()});
    ASSERT_TRUE(owner.waitForStarted(10000));
    ASSERT_TRUE(owner.waitForReadyRead(30000 * testsupport::timeoutScale()));
    ASSERT_EQ(owner.readLine().trimmed(), QByteArray("owned"));

    QString error;
    EXPECT_FALSE(BusRunningInstance().readStatus(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("the running Tarnwick did not answer: ")))
        << qPrintable(error);
    owner.closeWriteChannel();
    if (!owner.waitForFinished(10000)) {
        owner.kill();
        owner.waitForFinished(10000);
    }
}

// A program in another process that answers, owning the name on the test's bus; the test
// stops and continues it.
class StatusOwner {
public:
    bool start(const QString& address) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(TARNWICK_STATUS_OWNER), address});
        return process_.waitForStarted(10000) && waitForLine("owned");
    }
    ~StatusOwner() {
        signal(SIGCONT);
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    void signal(int number) {
        if (process_.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(process_.processId()), number);
        }
    }
    // "<property> <text>": it sets the property and announces it.
    void tell(const QByteArray& line) { process_.write(line + '\n'); }
    bool waitForLine(const QByteArray& line) {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000 * testsupport::timeoutScale())) {
                return false;
            }
        }
        return process_.readLine().trimmed() == line;
    }

private:
    QProcess process_;
};

// status_owner.py tells no DownInterfaces or AddressesInUse, as a program from before them:
// every interface is up, and no address is in use.
AddressStatus ownersStatus() {
    AddressStatus status;
    status.local = {
        {QStringLiteral("eth0"), QStringLiteral("192.0.2.10"), QStringLiteral("Ethernet")}};
    status.external = ExternalAddressRecord{
        QStringLiteral("203.0.113.7"), QStringLiteral("Example Networks"), QStringLiteral("Leeds"),
        QStringLiteral("United Kingdom"), QStringLiteral("Double")};
    status.reachable = true;
    return status;
}

// A program stopped (SIGSTOP) when the watch begins lets the first read time out; its changes
// cannot be merged into nothing, so the watch asks again until it answers.
TEST_F(BusRunningInstanceTest, WatchAsksAgainUntilAStoppedProgramAnswers) {
    StatusOwner owner;
    ASSERT_TRUE(owner.start(bus.address()));
    owner.signal(SIGSTOP);
    BusRunningInstance::Patience patience;
    patience.answer = std::chrono::milliseconds(200);
    patience.firstPause = std::chrono::milliseconds(100);
    patience.longestPause = std::chrono::milliseconds(400);
    BusRunningInstance instance(QDBusConnection::sessionBus(), patience);
    follow(instance);
    QString why;
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);
    // Past several unanswered reads; a change told meanwhile waits in the stopped program.
    owner.tell("City Bradford");
    testsupport::serveEventsFor(patience.answer * 5);
    EXPECT_TRUE(heard.statuses.isEmpty());

    owner.signal(SIGCONT);
    AddressStatus now = ownersStatus();
    now.external->city = QStringLiteral("Bradford");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !heard.statuses.isEmpty(); }));
    EXPECT_EQ(heard.statuses.constLast(), now);

    // Once it has the whole status, each change is merged in.
    ASSERT_TRUE(owner.waitForLine("done"));
    owner.tell("Country Ireland");
    now.external->country = QStringLiteral("Ireland");
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.constLast() == now; }));
    EXPECT_EQ(heard.appeared, 0);
}

// The owner stands for a program from before LookupState: its status reads as Idle, and the
// property, once announced, is merged in like any other.
TEST_F(BusRunningInstanceTest, AProgramWithoutLookupStateIsReadAsIdle) {
    StatusOwner owner;
    ASSERT_TRUE(owner.start(bus.address()));
    QString why;
    const std::optional<AddressStatus> read = BusRunningInstance().readStatus(&why);
    ASSERT_TRUE(read) << qPrintable(why);
    EXPECT_EQ(*read, ownersStatus());

    BusRunningInstance instance;
    follow(instance);
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 1; }));
    owner.tell("ExternalAddress ");
    ASSERT_TRUE(owner.waitForLine("done"));
    owner.tell("LookupState failed");
    AddressStatus failed = ownersStatus();
    failed.external.reset();
    failed.lookupState = LookupState::Failed;
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.constLast() == failed; }));
}

TEST_F(BusRunningInstanceTest, WatchMergesEachChangeIntoTheWholeStatus) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    publisher.publish(fullStatus());
    BusRunningInstance instance;
    follow(instance);
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);
    // Watching asks for the status it merges into.
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 1; }));
    EXPECT_EQ(heard.statuses.constLast(), fullStatus());

    AddressStatus next = fullStatus();
    next.external->city = QStringLiteral("Basel");
    next.local.removeLast();
    publisher.publish(next);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 2; }));
    EXPECT_EQ(heard.statuses.constLast(), next);

    next.external.reset();
    next.reachable = false;
    publisher.publish(next);
    publisher.publish(next);
    next.externalV6.clear();
    publisher.publish(next);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() >= 4; }));
    ASSERT_EQ(heard.statuses.size(), 4);
    next.externalV6 = fullStatus().externalV6;
    EXPECT_EQ(heard.statuses.at(2), next);
    next.externalV6.clear();
    EXPECT_EQ(heard.statuses.at(3), next);
    EXPECT_EQ(heard.appeared, 0);
    EXPECT_EQ(heard.disappeared, 0);
}

// A link going down changes DownInterfaces alone; the watch applies it to the addresses it has.
TEST_F(BusRunningInstanceTest, WatchHearsAnInterfaceGoingDownAndUp) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    publisher.publish(fullStatus());
    BusRunningInstance instance;
    follow(instance);
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 1; }));

    AddressStatus next = fullStatus();
    next.local[0].up = false;
    next.local[1].up = true;
    publisher.publish(next);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 2; }));
    EXPECT_EQ(heard.statuses.constLast(), next);
    QString error;
    EXPECT_EQ(instance.readStatus(&error), std::optional(next)) << qPrintable(error);

    next.local[0].up = true;
    publisher.publish(next);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 3; }));
    EXPECT_EQ(heard.statuses.constLast(), next);

    // The address in use moving is AddressesInUse alone, applied the same way.
    next.local[0].inUse = false;
    next.local[2].inUse = true;
    publisher.publish(next);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 4; }));
    EXPECT_EQ(heard.statuses.constLast(), next);
}

TEST_F(BusRunningInstanceTest, WatchFollowsTheProgramGoingAndComingBack) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    publisher.publish(fullStatus());
    BusRunningInstance instance;
    follow(instance);
    ASSERT_TRUE(instance.readStatus(&why)) << qPrintable(why);
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);

    publisher.stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.disappeared == 1; }));
    EXPECT_EQ(heard.appeared, 0);

    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.appeared == 1; }));
    // The new program is read afresh: it knows nothing yet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !heard.statuses.isEmpty(); }));
    EXPECT_EQ(heard.statuses.constLast(), AddressStatus{});

    AddressStatus learnt;
    learnt.reachable = true;
    publisher.publish(learnt);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 2; }));
    EXPECT_EQ(heard.statuses.constLast(), learnt);
    EXPECT_EQ(heard.disappeared, 1);
    EXPECT_EQ(heard.appeared, 1);
}

TEST_F(BusRunningInstanceTest, ANewProgramTakingTheNameOverIsAGoingAndAComing) {
    QString why;
    ASSERT_TRUE(publisher.start(&why, PublisherThread::Claim::Yield)) << qPrintable(why);
    publisher.publish(fullStatus());
    BusRunningInstance instance;
    follow(instance);
    ASSERT_TRUE(instance.readStatus(&why)) << qPrintable(why);
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);

    PublisherThread newer;
    ASSERT_TRUE(newer.start(&why, PublisherThread::Claim::TakeOver)) << qPrintable(why);
    AddressStatus known;
    known.externalV6 = QStringLiteral("2001:db8::2");
    newer.publish(known);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !heard.statuses.isEmpty() && heard.statuses.constLast() == known; }));
    EXPECT_EQ(heard.disappeared, 1);
    EXPECT_EQ(heard.appeared, 1);
    // The older program's changes are no longer followed.
    AddressStatus stale = fullStatus();
    stale.reachable = false;
    publisher.publish(stale);
    known.reachable = true;
    newer.publish(known);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.constLast() == known; }));
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    for (const AddressStatus& status : heard.statuses) {
        EXPECT_NE(status, stale);
    }
}

// PropertiesChanged signals of the wrong shape from the name's owner.
struct Malformed {
    const char* name;
    QVariantList arguments;
};

void PrintTo(const Malformed& malformed, std::ostream* out) {
    *out << malformed.name;
}

QVariant changedMap(const QString& name, const QVariant& value) {
    return QVariantMap{{name, value}};
}

const QString kInterface = QStringLiteral("org.tarnwick.Tarnwick1");

const Malformed kMalformed[] = {
    {"NoArguments", {}},
    {"InterfaceOnly", {kInterface}},
    {"InterfaceNotAString",
     {7, changedMap(QStringLiteral("City"), QStringLiteral("Bern")), QStringList()}},
    {"OtherInterface",
     {QStringLiteral("org.example.Other"),
      changedMap(QStringLiteral("City"), QStringLiteral("Bern")), QStringList()}},
    {"ChangesNotAMap", {kInterface, QStringLiteral("City=Bern"), QStringList()}},
    {"ChangesAnArrayOfStrings", {kInterface, QStringList{QStringLiteral("City")}, QStringList()}},
    {"CityANumber", {kInterface, changedMap(QStringLiteral("City"), 7), QStringList()}},
    {"ReachableAString",
     {kInterface, changedMap(QStringLiteral("Reachable"), QStringLiteral("true")), QStringList()}},
    {"LocalAddressesStrings",
     {kInterface, changedMap(QStringLiteral("LocalAddresses"), QStringList{QStringLiteral("eth0")}),
      QStringList()}},
    {"LocalAddressesVariants",
     {kInterface, changedMap(QStringLiteral("LocalAddresses"), QVariantList{7, 8}), QStringList()}},
    {"DownInterfacesAString",
     {kInterface, changedMap(QStringLiteral("DownInterfaces"), QStringLiteral("wlp2s0")),
      QStringList()}},
    {"AddressesInUseAString",
     {kInterface, changedMap(QStringLiteral("AddressesInUse"), QStringLiteral("192.0.2.10")),
      QStringList()}},
    {"OneGoodOneBad",
     {kInterface,
      QVariantMap{{QStringLiteral("City"), QStringLiteral("Bern")},
                  {QStringLiteral("Country"), 41}},
      QStringList()}},
};

class MalformedSignalTest : public BusRunningInstanceTest,
                            public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedSignalTest, IsIgnoredAndLaterChangesStillArrive) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    publisher.publish(fullStatus());
    BusRunningInstance instance;
    follow(instance);
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 1; }));

    publisher.run([](QDBusConnection& connection) {
        QDBusMessage signal = QDBusMessage::createSignal(tarnwickbus::objectPath(),
                                                         tarnwickbus::propertiesInterface(),
                                                         QStringLiteral("PropertiesChanged"));
        signal.setArguments(GetParam().arguments);
        connection.send(signal);
    });
    AddressStatus next = fullStatus();
    next.reachable = false;
    publisher.publish(next);
    // The owner's signals arrive in order: once the good one is here, the bad one was seen.
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() >= 2; }));
    ASSERT_EQ(heard.statuses.size(), 2);
    EXPECT_EQ(heard.statuses.constLast(), next);
}

INSTANTIATE_TEST_SUITE_P(Signals, MalformedSignalTest, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& tested) {
                             return std::string(tested.param.name);
                         });

TEST_F(BusRunningInstanceTest, ChangesFromAnotherConnectionThanTheOwnerAreNotHeard) {
    QString why;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    publisher.publish(fullStatus());
    BusRunningInstance instance;
    follow(instance);
    ASSERT_TRUE(instance.watch(&why)) << qPrintable(why);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() == 1; }));

    QDBusConnection stranger =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    QDBusMessage signal =
        QDBusMessage::createSignal(tarnwickbus::objectPath(), tarnwickbus::propertiesInterface(),
                                   QStringLiteral("PropertiesChanged"));
    signal << kInterface << QVariantMap{{QStringLiteral("City"), QStringLiteral("Forged")}}
           << QStringList();
    ASSERT_TRUE(stranger.send(signal));
    AddressStatus next = fullStatus();
    next.reachable = false;
    publisher.publish(next);
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.statuses.size() >= 2; }));
    testsupport::serveEventsFor(std::chrono::milliseconds(200));
    ASSERT_EQ(heard.statuses.size(), 2);
    EXPECT_EQ(heard.statuses.constLast(), next);
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
}

}  // namespace

#include "BusRunningInstanceTest.moc"
