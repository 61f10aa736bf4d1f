// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

struct CommandResult {
    int exitCode = -1;
    QByteArray output;  // standard output and error, merged
};

// Runs a program to its end (30 s at most) and gives its exit code and output.
CommandResult runCommand(const QString& program, const QStringList& arguments);
// The same; fails the calling test with the output when the exit code is not 0.
QByteArray runChecked(const QString& program, const QStringList& arguments);

// Moves the calling thread (and every thread and process it starts afterwards) into a new,
// empty network namespace with its loopback up, and a mount namespace with its own /sys and
// /tmp/.X11-unix (makeX11SocketsPrivate). Needs root. False with a reason when it cannot.
bool enterNewNetworkNamespace(QString* why);

// Waits (10 s at most) until the link's operational state is up, or is not. The kernel's link
// watch settles a carrier change up to a second after the command that caused it, and what the
// program reads is that state.
bool waitForOperationallyUp(const QString& name, bool up);

}  // namespace testsupport
