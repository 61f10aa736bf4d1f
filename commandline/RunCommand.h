// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commandline/CommandLineOptions.h"
#include "externaladdress/LookupService.h"
#include "platform/Platform.h"

#include <QList>
#include <QString>

class RunningInstance;

// The exit statuses of a command.
namespace exitstatus {
inline constexpr int kSuccess = 0;
inline constexpr int kError = 1;
inline constexpr int kUsage = 2;
}  // namespace exitstatus

// Prints what the options ask for on standard output, running the event loop for as long as
// that takes (--watch: until interrupted), and gives the exit status. platform: what a command
// works alone with (see StandaloneStatus); services: the lookup services in order.
int runCommand(const CommandLineOptions& options, const Platform& platform,
               RunningInstance& instance, const QList<LookupService>& services);

// The error and the usage line on standard error; the exit status of a usage error.
int reportUsageError(const QString& error);
