// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace testsupport {

// The live children of this process, whichever of its threads started them.
inline QList<pid_t> childProcesses() {
    QList<pid_t> pids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& pid : children.readAll().simplified().split(' ')) {
            if (!pid.isEmpty()) {
                pids.append(pid_t(pid.toInt()));
            }
        }
    }
    return pids;
}

// The children that run a fetch program, real or fake, past its exec: the ones started with
// "--parent" among their arguments (test peers such as the lookup server are children too).
inline QList<pid_t> fetchProcesses() {
    QList<pid_t> pids;
    for (const pid_t pid : childProcesses()) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().split('\0').contains("--parent")) {
            pids.append(pid);
        }
    }
    return pids;
}

// True once the process has ended: gone, or a zombie its new parent has not reaped yet.
inline bool processEnded(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    // "<pid> (<name>) <state> ...": the name may hold anything, so from the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z" || text.mid(close + 2, 1) == "X";
}

}  // namespace testsupport
