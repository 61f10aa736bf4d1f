// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Commands.h"

#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <sched.h>
#include <sys/mount.h>
#include <cerrno>
#include <cstring>

namespace testsupport {

CommandResult runCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    CommandResult result;
    if (!process.waitForStarted(10000)) {
        result.output = process.errorString().toUtf8();
        return result;
    }
    // A guard against a command that hangs, not a measure of speed: packaging on a loaded
    // machine takes its time.
    const int limitSeconds = 120 * timeoutScale();
    if (!process.waitForFinished(limitSeconds * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        result.output =
            process.readAll() + QStringLiteral("\n(killed after %1 s)").arg(limitSeconds).toUtf8();
        return result;
    }
    result.output = process.readAll();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

QByteArray runChecked(const QString& program, const QStringList& arguments) {
    const CommandResult result = runCommand(program, arguments);
    EXPECT_EQ(result.exitCode, 0) << qPrintable(program) << ' '
                                  << qPrintable(arguments.join(QLatin1Char(' '))) << ":\n"
                                  << result.output.constData();
    return result.output;
}

bool enterNewNetworkNamespace(QString* why) {
    // A mount namespace too, so that a sysfs of the new network namespace can be mounted over
    // /sys for this process alone, as `ip netns exec` does.
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        *why = QStringLiteral("unshare(CLONE_NEWNET | CLONE_NEWNS): ") +
               QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
        *why = QStringLiteral("mounting the namespace's sysfs: ") +
               QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!makeX11SocketsPrivate(why)) {
        return false;
    }
    const CommandResult up = runCommand(QStringLiteral("ip"), {"link", "set", "lo", "up"});
    if (up.exitCode != 0) {
        *why = QStringLiteral("ip link set lo up: ") + QString::fromLocal8Bit(up.output);
        return false;
    }
    return true;
}

bool waitForOperationallyUp(const QString& name, bool up) {
    QFile file(QStringLiteral("/sys/class/net/%1/operstate").arg(name));
    return waitUntil([&] {
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const bool now = file.readAll().trimmed() == "up";
        file.close();
        return now == up;
    });
}

}  // namespace testsupport
