// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commandline/CommandLineOptions.h"
#include "externaladdress/LookupService.h"
#include "platform/Platform.h"

#include <QList>
#include <QString>

class CommandOutput;
class RunningInstance;

// The exit statuses of a command.
namespace exitstatus {
inline constexpr int kSuccess = 0;
inline constexpr int kError = 1;
inline constexpr int kUsage = 2;
}  // namespace exitstatus

// Prints what the options ask for on standard output, running the event loop for as long as
// that takes (--watch: until interrupted), and gives the exit status. platform: what a command
// works alone with (see StandaloneStatus); services: the lookup services in order; output: the
// standard output, which --list, --json and --watch write without waiting.
int runCommand(const CommandLineOptions& options, const Platform& platform,
               RunningInstance& instance, const QList<LookupService>& services,
               CommandOutput& output);

// The error and the usage line on standard error; the exit status of a usage error.
int reportUsageError(const QString& error);

// That there is no standard output to print on, on standard error; the exit status.
int reportClosedOutput();
