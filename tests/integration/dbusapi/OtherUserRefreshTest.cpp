// SPDX-License-Identifier: GPL-3.0-or-later
// Refresh called by a real peer of another user, on a private bus that lets every user connect.
#include "tests/integration/dbusapi/PublisherThread.h"
#include "tests/support/Commands.h"
#include "tests/support/SessionBus.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {

// nobody: present on every Debian machine, never the user running the tests.
constexpr uint kOtherUid = 65534;

// The caller's source is handed over on the command line (python3 -c): the checkout may sit
// in a folder the other user cannot enter (a home of mode 0700, /root), and so may the working
// folder, hence /.
testsupport::CommandResult callRefresh(const QString& address, std::optional<uint> asUid) {
    QFile script(QStringLiteral(TARNWICK_REFRESH_CALLER));
    if (!script.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << TARNWICK_REFRESH_CALLER;
        return {};
    }
    QStringList command{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                        QString::fromUtf8(script.readAll()), address};
    if (asUid) {
        const QString id = QString::number(*asUid);
        command = QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                              QStringLiteral("--clear-groups")} +
                  command;
        command.prepend(QStringLiteral("setpriv"));
    }
    QProcess caller;
    caller.setWorkingDirectory(QStringLiteral("/"));
    caller.setProcessChannelMode(QProcess::MergedChannels);
    caller.start(command.takeFirst(), command);
    if (!caller.waitForFinished(30000)) {
        caller.kill();
        caller.waitForFinished();
    }
    return {caller.exitStatus() == QProcess::NormalExit ? caller.exitCode() : -1, caller.readAll()};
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
