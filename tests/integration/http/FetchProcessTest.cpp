// SPDX-License-Identifier: GPL-3.0-or-later
// The client when its fetch program misbehaves, is killed, is missing, or outlives its parent:
// every request still ends in one failed completion and a line in the log, never a hang, and no
// fetch program is left running.
#include "platform/linux/http/FetchProcessHttpClient.h"
#include "tests/integration/http/ChildProcesses.h"
#include "tests/integration/http/LookupServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <ostream>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testsupport::LookupServer;

// Warnings of this process while a test runs (and passed on as usual).
QStringList capturedWarnings;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) {
        capturedWarnings.append(message);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

struct Outcome {
    int completions = 0;
    bool onMainThread = true;
    HttpReply reply;
};

class FetchProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        capturedWarnings.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    FetchProcessHttpClient::Options options(const QString& program) const {
        FetchProcessHttpClient::Options o;
        o.fetchProgram = program;
        o.acceptEncoding = "gzip";
        o.userAgent = "Tarnwick/test";
        o.stallTimeout = 30s;
        o.totalTimeout = 30s;
        return o;
    }

    // An executable script in the test's folder.
    QString script(const QString& name, const QByteArray& text) const {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        return path;
    }

    static std::shared_ptr<Outcome> send(HttpClient& client, const QUrl& url,
                                         HttpClient::RequestId* id = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        const HttpClient::RequestId sent = client.get({url}, [outcome](const HttpReply& reply) {
            ++outcome->completions;
            outcome->onMainThread =
                outcome->onMainThread && QThread::currentThread() == qApp->thread();
            outcome->reply = reply;
        });
        if (id) {
            *id = sent;
        }
        return outcome;
    }

    // One failed completion on the main thread, a warning that names the fetch program, and no
    // fetch program left.
    static void expectOneLoggedFailure(const Outcome& outcome) {
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_TRUE(outcome.onMainThread);
        EXPECT_FALSE(outcome.reply.body.has_value());
        EXPECT_FALSE(outcome.reply.error.isEmpty());
        ASSERT_EQ(capturedWarnings.size(), 1) << qPrintable(capturedWarnings.join(u'\n'));
        EXPECT_TRUE(capturedWarnings.first().contains(QStringLiteral("fetch program")))
            << qPrintable(capturedWarnings.first());
        EXPECT_TRUE(capturedWarnings.first().contains(outcome.reply.error))
            << qPrintable(capturedWarnings.first());
        EXPECT_TRUE(testsupport::fetchProcesses().empty());
    }

    QTemporaryDir dir;
    const QUrl url{QStringLiteral("https://127.0.0.1:9/lookup")};  // fakes never connect
};

// A fetch program that is not what the client expects.
struct FakeCase {
    const char* name;
    QByteArray script;
};

void PrintTo(const FakeCase& c, std::ostream* os) {
    *os << c.name;
}

class MisbehavingFetchProgramTest : public FetchProcessTest,
                                    public ::testing::WithParamInterface<FakeCase> {};

TEST_P(MisbehavingFetchProgramTest, EndsInOneLoggedFailure) {
    FetchProcessHttpClient::Options o = options(script(QStringLiteral("fake"), GetParam().script));
    // The client's own deadline ends the ones that hang.
    o.totalTimeout = 1s;
    o.processGrace = 500ms;
    FetchProcessHttpClient client(o);
    const auto outcome = send(client, url);
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->completions > 0; }, 30s));
    testsupport::serveEventsFor(300ms);  // time for a second completion to show
    expectOneLoggedFailure(*outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, MisbehavingFetchProgramTest,
    ::testing::Values(
        FakeCase{"NeverAnswers", "#!/bin/sh\nexec sleep 600\n"},
        FakeCase{"StopsHalfwayAndHangs",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 200\\nbody 10\\nabc'\n"
                 "exec sleep 600\n"},
        FakeCase{"WritesGarbage", "#!/bin/sh\nprintf 'HTTP/1.1 200 OK\\r\\n\\r\\nhello'\n"},
        FakeCase{"WritesNothing", "#!/bin/sh\nexit 0\n"},
        FakeCase{"AnnouncesMoreThanItWrites",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 200\\nbody 100\\nshort'\n"},
        FakeCase{"WritesPastItsBody",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 200\\nbody 2\\nabc'\n"},
        FakeCase{"EmptyRetryAfter",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 429\\nretry-after \\nbody 0\\n'\n"},
        FakeCase{
            "RetryAfterAfterTheError",
            "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 429\\nerror x\\nretry-after 5\\n'\n"},
        FakeCase{"RetryAfterTwice",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 429\\n"
                 "retry-after 5\\nretry-after 5\\nbody 0\\n'\n"},
        FakeCase{
            "RetryAfterWithAControlByte",
            "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 429\\nretry-after 5\\tx\\nbody 0\\n'\n"},
        FakeCase{"SignsItsStatusLine",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus -200\\nbody 0\\n'\n"},
        // Just over the cap: within what the reader takes in, refused for the body's size.
        FakeCase{"AnnouncesABodyOverTheCap",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 200\\nbody 1048577\\n'\n"
                 "exec head -c 1048577 /dev/zero\n"},
        // Never ends by itself: the reader stops it once the output passes the cap.
        FakeCase{"WritesWithoutEnd",
                 "#!/bin/sh\nprintf 'tarnwick-fetch 1\\nstatus 200\\nbody 1048576\\n'\n"
                 "exec cat /dev/zero\n"},
        FakeCase{"FailsWithAMessage", "#!/bin/sh\necho 'fake: out of luck' >&2\nexit 2\n"},
        FakeCase{"Crashes", "#!/bin/sh\nkill -SEGV $$\n"}),
    [](const ::testing::TestParamInfo<FakeCase>& test) { return std::string(test.param.name); });

// A fetch program that starts a child (one that keeps its standard output, too) and then ends
// one way or another: the child goes with it, and nothing is left of the fetch program's own
// process group, which it leads.
enum class ForkingEnd { Answers, HangsPastItsLimit, IsCancelled, ClientGoes };

struct ForkingCase {
    const char* name;
    ForkingEnd end;
};

void PrintTo(const ForkingCase& c, std::ostream* os) {
    *os << c.name;
}

class ForkingFetchProgramTest : public FetchProcessTest,
                                public ::testing::WithParamInterface<ForkingCase> {};

TEST_P(ForkingFetchProgramTest, TakesItsProcessGroupWithIt) {
    const ForkingEnd end = GetParam().end;
    const QString pids = dir.filePath(QStringLiteral("pids"));
    const QByteArray then = end == ForkingEnd::Answers
                                ? "printf 'tarnwick-fetch 1\\nstatus 200\\nbody 2\\nok'\n"
                                : "exec sleep 600\n";
    // Its pid and its child's, written whole.
    const QByteArray file = QFile::encodeName(pids);
    FetchProcessHttpClient::Options o = options(script(
        QStringLiteral("forking"), "#!/bin/sh\nsleep 600 &\necho \"$$ $!\" > '" + file +
                                       ".part'\nmv '" + file + ".part' '" + file + "'\n" + then));
    o.totalTimeout = 1s;
    o.processGrace = 500ms;
    auto client = std::make_unique<FetchProcessHttpClient>(o);
    HttpClient::RequestId id = 0;
    const auto outcome = send(*client, url, &id);

    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(pids); }, 30s));
    QFile written(pids);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> numbers = written.readAll().simplified().split(' ');
    ASSERT_EQ(numbers.size(), 2);
    const pid_t fetch = pid_t(numbers.at(0).toInt());
    const pid_t child = pid_t(numbers.at(1).toInt());
    ASSERT_GT(fetch, 0);
    ASSERT_GT(child, 0);
    if (end != ForkingEnd::Answers) {
        // Still running: the child is in the fetch program's group, which is not ours.
        EXPECT_EQ(testsupport::processGroupOf(child), fetch);
        EXPECT_NE(fetch, ::getpgrp());
    }

    switch (end) {
        case ForkingEnd::Answers:
        case ForkingEnd::HangsPastItsLimit:
            ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->completions > 0; }, 30s));
            break;
        case ForkingEnd::IsCancelled:
            client->cancel(id);
            break;
        case ForkingEnd::ClientGoes:
            client.reset();
            break;
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::processEnded(child); }, 5s))
        << "the fetch program's child " << child << " outlived the lookup";
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return testsupport::liveGroupMembers(fetch).empty(); }, 5s))
        << "left in the fetch program's group: " << testsupport::liveGroupMembers(fetch).size();
    EXPECT_TRUE(testsupport::fetchProcesses().empty());
    if (end == ForkingEnd::Answers) {
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->reply.statusCode, 200);
        EXPECT_EQ(outcome->reply.body, QByteArray("ok"));
    } else if (end == ForkingEnd::HangsPastItsLimit) {
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_FALSE(outcome->reply.body.has_value());
    }
    if (!testsupport::processEnded(child)) {
        ::kill(child, SIGKILL);  // not ours to leave behind
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ForkingFetchProgramTest,
    ::testing::Values(ForkingCase{"Answers", ForkingEnd::Answers},
                      ForkingCase{"HangsPastItsLimit", ForkingEnd::HangsPastItsLimit},
                      ForkingCase{"IsCancelled", ForkingEnd::IsCancelled},
                      ForkingCase{"ClientGoes", ForkingEnd::ClientGoes}),
    [](const ::testing::TestParamInfo<ForkingCase>& test) { return std::string(test.param.name); });

// The real fetch program run by hand: it answers a well-formed request from its parent only.
TEST_F(FetchProcessTest, TheFetchProgramAnswersOnlyARequestFromItsParent) {
    const QByteArray parent = QByteArray::number(::getpid());
    const QByteArray request = "url https://127.0.0.1:9/\nuser-agent t\ntotal-timeout-ms 5000\n";
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        int exitCode;
    } cases[] = {
        {"answers", {QStringLiteral("--parent"), QString::fromLatin1(parent)}, request, 0},
        {"no parent named", {}, request, 2},
        {"another parent", {QStringLiteral("--parent"), QStringLiteral("1")}, request, 3},
        {"parent not a number", {QStringLiteral("--parent"), QStringLiteral("12x")}, request, 2},
        {"no URL", {QStringLiteral("--parent"), QString::fromLatin1(parent)}, "user-agent t\n", 2},
        {"a key twice",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "user-agent u\n",
         2},
        {"an unknown key",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "cookie a=b\n",
         2},
        {"a bad number",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         "url https://127.0.0.1:9/\nmax-body-size -1\n",
         2},
        {"an address family",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "ip-family ipv6\n",
         0},
        {"every address family",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "ip-family any\n",
         0},
        {"an unknown address family",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "ip-family ipv5\n",
         2},
        {"an address family in capitals",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "ip-family IPv4\n",
         2},
        {"an empty address family",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "ip-family\n",
         2},
        {"the address family twice",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         request + "ip-family ipv4\nip-family ipv4\n",
         2},
        {"no last line break",
         {QStringLiteral("--parent"), QString::fromLatin1(parent)},
         "url https://127.0.0.1:9/",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess fetch;
        fetch.start(QStringLiteral(TARNWICK_FETCH_PROGRAM), c.arguments);
        ASSERT_TRUE(fetch.waitForStarted());
        fetch.write(c.input);
        fetch.closeWriteChannel();
        ASSERT_TRUE(fetch.waitForFinished(30000));
        EXPECT_EQ(fetch.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(fetch.exitCode(), c.exitCode) << fetch.readAllStandardError().constData();
        const QByteArray output = fetch.readAllStandardOutput();
        if (c.exitCode == 0) {
            // Nobody listens on the discard port of loopback.
            EXPECT_TRUE(output.startsWith("tarnwick-fetch 1\nstatus 0\nerror "))
                << output.constData();
        } else {
            EXPECT_TRUE(output.isEmpty()) << output.constData();
        }
    }
}

TEST_F(FetchProcessTest, AMissingOrUnrunnableFetchProgramIsOneLoggedFailure) {
    QFile plain(dir.filePath(QStringLiteral("not-executable")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\nexit 0\n");
    plain.close();
    for (const QString& program : {dir.filePath(QStringLiteral("absent")), plain.fileName()}) {
        SCOPED_TRACE(qPrintable(program));
        capturedWarnings.clear();
        FetchProcessHttpClient client(options(program));
        const auto outcome = send(client, url);
        ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->completions > 0; }, 30s));
        testsupport::serveEventsFor(300ms);
        expectOneLoggedFailure(*outcome);
    }
}

class RealFetchProgramTest : public FetchProcessTest {
protected:
    void SetUp() override {
        FetchProcessTest::SetUp();
        QString why;
        ASSERT_TRUE(server.start(&why)) << qPrintable(why);
    }

    FetchProcessHttpClient::Options realOptions() const {
        FetchProcessHttpClient::Options o = options(QStringLiteral(TARNWICK_FETCH_PROGRAM));
        o.caFile = server.caFile();
        return o;
    }

    // The fetch program of the one request running, once it has had time to connect.
    static pid_t runningFetchProgram() {
        QList<pid_t> children;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            children = testsupport::fetchProcesses();
            return !children.empty();
        }));
        testsupport::serveEventsFor(500ms);
        EXPECT_EQ(children.size(), 1);
        return children.value(0);
    }

    LookupServer server;
};

TEST_F(RealFetchProgramTest, KilledMidTransferIsOneLoggedFailure) {
    FetchProcessHttpClient client(realOptions());
    const auto outcome = send(client, server.url(QStringLiteral("/stall")));
    const pid_t fetch = runningFetchProgram();
    ASSERT_GT(fetch, 0);
    ASSERT_EQ(::kill(fetch, SIGKILL), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->completions > 0; }, 30s));
    testsupport::serveEventsFor(300ms);
    expectOneLoggedFailure(*outcome);
}

TEST_F(RealFetchProgramTest, CancelAndDestructionEndTheirFetchProgramsSilently) {
    auto client = std::make_unique<FetchProcessHttpClient>(realOptions());
    HttpClient::RequestId id = 0;
    const auto cancelled = send(*client, server.url(QStringLiteral("/stall")), &id);
    const pid_t first = runningFetchProgram();
    ASSERT_GT(first, 0);
    client->cancel(id);
    EXPECT_TRUE(testsupport::processEnded(first));
    EXPECT_TRUE(testsupport::fetchProcesses().empty());

    const auto dropped = send(*client, server.url(QStringLiteral("/stall")));
    const pid_t second = runningFetchProgram();
    ASSERT_GT(second, 0);
    client.reset();
    EXPECT_TRUE(testsupport::processEnded(second));
    EXPECT_TRUE(testsupport::fetchProcesses().empty());

    testsupport::serveEventsFor(500ms);
    EXPECT_EQ(cancelled->completions, 0);
    EXPECT_EQ(dropped->completions, 0);
    EXPECT_TRUE(capturedWarnings.empty()) << qPrintable(capturedWarnings.join(u'\n'));
}

// A program that starts a fetch against the stalling server, prints the fetch program's pid and
// then ends abruptly: the fetch program must end with it. The fake one never looks at its parent
// itself: only what the client asked of the kernel before exec ends it.
TEST_F(RealFetchProgramTest, AFetchProgramEndsWithItsParent) {
    const QString sleeper =
        script(QStringLiteral("sleeper"), "#!/usr/bin/python3\nimport time\ntime.sleep(600)\n");
    for (const QString& program : {QStringLiteral(TARNWICK_FETCH_PROGRAM), sleeper}) {
        for (const char* ending : {"exit", "kill"}) {
            SCOPED_TRACE(qPrintable(program + u' ' + QLatin1String(ending)));
            QProcess parent;
            parent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            parent.start(QStringLiteral(TARNWICK_FETCH_PARENT_HELPER),
                         {program, server.url(QStringLiteral("/stall")).toString(), server.caFile(),
                          QString::fromLatin1(ending)});
            ASSERT_TRUE(parent.waitForStarted()) << qPrintable(parent.errorString());
            ASSERT_TRUE(testsupport::waitUntil([&] { return parent.canReadLine(); }, 30s));
            bool ok = false;
            const pid_t fetch = pid_t(parent.readLine().trimmed().toInt(&ok));
            ASSERT_TRUE(ok && fetch > 0);
            ASSERT_TRUE(parent.state() == QProcess::NotRunning || parent.waitForFinished(30000));
            EXPECT_TRUE(
                testsupport::waitUntil([&] { return testsupport::processEnded(fetch); }, 5s))
                << "the fetch program " << fetch << " outlived its parent";
            if (!testsupport::processEnded(fetch)) {
                ::kill(fetch, SIGKILL);  // not ours to leave behind
            }
        }
    }
}

}  // namespace
