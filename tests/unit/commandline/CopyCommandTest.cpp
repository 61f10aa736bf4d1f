// SPDX-License-Identifier: GPL-3.0-or-later
// --copy: what the running program is asked for and what the command says of its answer; and
// which address an answer copies from a status.
#include "commandline/CopyCommand.h"
#include "commandline/RunCommand.h"
#include "platform/CopiedAddress.h"
#include "tests/fakes/Fakes.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

using Outcome = CopyResult::Outcome;

class CopyCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        out.open(QIODevice::ReadWrite);
        err.open(QIODevice::ReadWrite);
    }
    int run(CopiedAddress which) {
        CommandLineOptions options;
        options.command = CommandLineOptions::Command::Copy;
        options.copied = which;
        return runCopyCommand(options, instance, out, err);
    }

    FakeRunningInstance instance;
    QBuffer out;
    QBuffer err;
};

TEST_F(CopyCommandTest, TheAddressCopiedIsPrintedAlone) {
    instance.copyAnswer = {Outcome::Copied, QStringLiteral("192.168.1.20")};
    EXPECT_EQ(run(CopiedAddress::Local), exitstatus::kSuccess);
    EXPECT_EQ(instance.copiesAsked, QList<CopiedAddress>{CopiedAddress::Local});
    EXPECT_EQ(out.data(), QByteArray("192.168.1.20\n"));
    EXPECT_TRUE(err.data().isEmpty());
}

TEST_F(CopyCommandTest, EveryOtherAnswerIsOneLineOnStandardErrorAndStatusOne) {
    struct Case {
        CopiedAddress which;
        CopyResult answer;
        const char* line;
    };
    const Case cases[] = {
        {CopiedAddress::External,
         {Outcome::NothingToCopy, QStringLiteral("No external address is known")},
         "tarnwick: no external address to copy\n"},
        {CopiedAddress::Local,
         {Outcome::NothingToCopy, QStringLiteral("No local address is up")},
         "tarnwick: no local address to copy\n"},
        {CopiedAddress::External,
         {Outcome::NotRunning, QStringLiteral("Tarnwick is not running in this session")},
         "tarnwick: Tarnwick is not running; start it to copy an address\n"},
        {CopiedAddress::External,
         {Outcome::Refused, QStringLiteral("Only the user running Tarnwick may call Copy")},
         "tarnwick: the running Tarnwick refused to copy: Only the user running Tarnwick may "
         "call Copy\n"},
        {CopiedAddress::External,
         {Outcome::Failed, QStringLiteral("the running Tarnwick did not answer: Timeout")},
         "tarnwick: the running Tarnwick did not answer: Timeout\n"},
    };
    for (const Case& c : cases) {
        out.buffer().clear();
        err.buffer().clear();
        out.seek(0);
        err.seek(0);
        instance.copiesAsked.clear();
        instance.copyAnswer = c.answer;
        EXPECT_EQ(run(c.which), exitstatus::kError) << c.line;
        EXPECT_EQ(instance.copiesAsked, QList<CopiedAddress>{c.which}) << c.line;
        EXPECT_EQ(err.data().toStdString(), std::string(c.line));
        EXPECT_TRUE(out.data().isEmpty()) << c.line;
    }
}

LocalAddressRecord local(const char* interface, const char* address, bool up, bool inUse) {
    LocalAddressRecord record{QString::fromLatin1(interface), QString::fromLatin1(address),
                              QStringLiteral("Ethernet"), up};
    record.inUse = inUse;
    return record;
}

AddressStatus withLocal(const QList<LocalAddressRecord>& local) {
    AddressStatus status;
    status.local = local;
    return status;
}

TEST(CopiedAddress, TheWordsAndTheAddressEachNames) {
    EXPECT_EQ(copiedAddressNamed(QStringLiteral("external")), CopiedAddress::External);
    EXPECT_EQ(copiedAddressNamed(QStringLiteral("local")), CopiedAddress::Local);
    for (const char* word : {"", "Local", "ipv6", "local "}) {
        EXPECT_FALSE(copiedAddressNamed(QString::fromLatin1(word))) << word;
    }

    struct Case {
        const char* name;
        AddressStatus status;
        CopiedAddress which;
        const char* copied;
    };
    AddressStatus external;
    external.external.emplace().ip = QStringLiteral("2001:db8::7");
    const Case cases[] = {
        {"the external address shown", external, CopiedAddress::External, "2001:db8::7"},
        {"no external address", {}, CopiedAddress::External, ""},
        {"the one in use, not the first",
         withLocal({local("docker0", "172.17.0.1", true, false),
                    local("wlp2s0", "192.168.1.20", true, true),
                    local("wlp2s0", "2001:db8::20", true, true)}),
         CopiedAddress::Local, "192.168.1.20"},
        {"none in use: the first that is up",
         withLocal({local("tun0", "10.8.0.2", false, false),
                    local("enp3s0", "192.168.1.20", true, false)}),
         CopiedAddress::Local, "192.168.1.20"},
        {"every interface down", withLocal({local("tun0", "10.8.0.2", false, false)}),
         CopiedAddress::Local, ""},
        {"no local address", {}, CopiedAddress::Local, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addressToCopy(c.status, c.which), QString::fromLatin1(c.copied)) << c.name;
    }
}

}  // namespace
