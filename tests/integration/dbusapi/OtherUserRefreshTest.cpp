// SPDX-License-Identifier: GPL-3.0-or-later
// Refresh called by a real peer of another user, on a private bus that lets every user connect.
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

}  // namespace
