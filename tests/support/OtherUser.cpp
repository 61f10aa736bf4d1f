// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/OtherUser.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace testsupport {

CommandResult runPythonAs(const QString& scriptFile, const QStringList& arguments,
                          std::optional<uint> asUid) {
    QFile script(scriptFile);
    if (!script.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << qPrintable(scriptFile);
        return {};
    }
    QStringList command = QStringList{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                                      QString::fromUtf8(script.readAll())} +
                          arguments;
    if (asUid) {
        const QString id = QString::number(*asUid);
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + id,
                              QStringLiteral("--regid=") + id, QStringLiteral("--clear-groups")} +
                  command;
    }
    QProcess caller;
    caller.setWorkingDirectory(QStringLiteral("/"));
    caller.setProcessChannelMode(QProcess::MergedChannels);
    caller.start(command.takeFirst(), command);
    if (!waitUntil([&] { return caller.state() == QProcess::NotRunning; },
                   std::chrono::seconds(30))) {
        caller.kill();
        caller.waitForFinished();
    }
    return {caller.exitStatus() == QProcess::NormalExit ? caller.exitCode() : -1, caller.readAll()};
}

}  // namespace testsupport
