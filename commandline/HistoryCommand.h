// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commandline/CommandLineOptions.h"

class AddressHistory;
class QIODevice;

// --history: the recorded changes of the external address, newest first, read from the history
// itself (no running program needed). As a table (control and bidirectional characters left
// out, cells past 48 characters cut short with "…"), or with --json as one JSON array of
// objects with the file's keys, as they are. An empty history prints nothing (as JSON: []); one
// that cannot be read is one line on err. Gives the exit status.
int runHistoryCommand(const CommandLineOptions& options, const AddressHistory* history,
                      QIODevice& out, QIODevice& err);
