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

// The fields of /proc/<pid>/stat after the name: state, parent, process group, ...; none once
// the process is gone.
inline QList<QByteArray> processStat(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray text = stat.readAll();
    // "<pid> (<name>) <state> ...": the name may hold anything, so from the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : text.mid(close + 2).split(' ');
}

// True once the process has ended: gone, or a zombie its new parent has not reaped yet.
inline bool processEnded(pid_t pid) {
    const QList<QByteArray> fields = processStat(pid);
    return fields.isEmpty() || fields.first() == "Z" || fields.first() == "X";
}

// The process group of a process; 0 once it has ended.
inline pid_t processGroupOf(pid_t pid) {
    const QList<QByteArray> fields = processStat(pid);
    return processEnded(pid) || fields.size() < 3 ? 0 : pid_t(fields.at(2).toInt());
}

// The processes of the machine in the given process group that have not ended.
inline QList<pid_t> liveGroupMembers(pid_t group) {
    QList<pid_t> members;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        if (ok && processGroupOf(pid) == group) {
            members.append(pid);
        }
    }
    return members;
}

}  // namespace testsupport
