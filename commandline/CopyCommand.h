// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commandline/CommandLineOptions.h"

class QIODevice;
class RunningInstance;

// --copy: the running program copies the address (it owns the clipboard; a command that ends
// could not), and the address copied is printed on out as one line. Nothing to copy, no
// program running, a refusal or no answer: one line on err and the error status; nothing is
// ever copied by the command itself. Gives the exit status.
int runCopyCommand(const CommandLineOptions& options, RunningInstance& instance, QIODevice& out,
                   QIODevice& err);
