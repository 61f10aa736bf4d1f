// SPDX-License-Identifier: GPL-3.0-or-later
// Refresh and Copy called by a real peer of another user, on a private bus that lets every user
// connect.
#include "tests/integration/dbusapi/PublisherThread.h"
#include "tests/support/OtherUser.h"
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testsupport::kOtherUid;

testsupport::CommandResult callRefresh(const QString& address, std::optional<uint> asUid) {
    return testsupport::runPythonAs(QStringLiteral(TARNWICK_REFRESH_CALLER), {address}, asUid);
}

testsupport::CommandResult callCopy(const QString& address, const QString& word,
                                    std::optional<uint> asUid) {
    return testsupport::runPythonAs(QStringLiteral(TARNWICK_REFRESH_CALLER),
                                    {address, QStringLiteral("Copy"), word}, asUid);
}

TEST(OtherUserRefresh, IsDeniedAndAsksForNothingWhileTheSameUserIsServed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running a caller as another user needs root";
    }
    testsupport::PrivateSessionBus bus(testsupport::PrivateSessionBus::Callers::AnyUser);
    QString why;
    ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    PublisherThread publisher;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);

    const testsupport::CommandResult other = callRefresh(bus.address(), kOtherUid);
    EXPECT_EQ(other.exitCode, 0) << other.output.constData();
    EXPECT_EQ(other.output, QByteArray("uid 65534\norg.freedesktop.DBus.Error.AccessDenied\n"));
    EXPECT_EQ(publisher.refreshes(), 0);

    const testsupport::CommandResult same = callRefresh(bus.address(), std::nullopt);
    EXPECT_EQ(same.exitCode, 0) << same.output.constData();
    EXPECT_EQ(same.output, QByteArray("uid 0\nok\n"));
    EXPECT_EQ(publisher.refreshes(), 1);
}

// Whatever word it sends, another user learns nothing and copies nothing.
TEST(OtherUserCopy, IsDeniedAndCopiesNothingWhileTheSameUserIsServed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "running a caller as another user needs root";
    }
    testsupport::PrivateSessionBus bus(testsupport::PrivateSessionBus::Callers::AnyUser);
    QString why;
    ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    PublisherThread publisher;
    ASSERT_TRUE(publisher.start(&why)) << qPrintable(why);
    publisher.publish(fullStatus());

    for (const QString& word : {QStringLiteral("external"), QStringLiteral("bogus")}) {
        const testsupport::CommandResult other = callCopy(bus.address(), word, kOtherUid);
        EXPECT_EQ(other.exitCode, 0) << other.output.constData();
        EXPECT_EQ(other.output, QByteArray("uid 65534\norg.freedesktop.DBus.Error.AccessDenied\n"))
            << qPrintable(word);
    }
    EXPECT_TRUE(publisher.copies().isEmpty());

    const testsupport::CommandResult same =
        callCopy(bus.address(), QStringLiteral("external"), std::nullopt);
    EXPECT_EQ(same.exitCode, 0) << same.output.constData();
    EXPECT_EQ(same.output, QByteArray("uid 0\nok 203.0.113.7\n"));
    EXPECT_EQ(publisher.copies(), QStringList{"203.0.113.7"});
}

}  // namespace
