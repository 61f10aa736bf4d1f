// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

// A command whose standard output is a pipe ends when its reader does: a bar that restarts
// leaves no watching command behind, even while nothing changes and nothing is written. False
// when the output is not a pipe (a terminal ends the command by a signal of its own; a socket
// could become readable and wake the loop for nothing).
bool quitWhenOutputCloses(QCoreApplication& application);
