// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/RunCommand.h"

#include "BuildConfig.h"
#include "commandline/CopyCommand.h"
#include "commandline/HistoryCommand.h"
#include "commandline/StandaloneStatus.h"
#include "commandline/StatusCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// The command line's texts share one translation context.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// By its descriptor, unbuffered: a bar reading a pipe sees each line the moment it is written
// (through the C stream, it would wait in stdio's buffer).
bool openStandardStream(QFile& file, FILE* stream) {
    return file.open(fileno(stream), QIODevice::WriteOnly | QIODevice::Unbuffered);
}

}  // namespace

int runCommand(const CommandLineOptions& options, const Platform& platform,
               RunningInstance& instance, const QList<LookupService>& services,
               CommandOutput& output) {
    QFile out;
    QFile err;
    if (!openStandardStream(out, stdout) || !openStandardStream(err, stderr)) {
        return exitstatus::kError;
    }
    switch (options.command) {
        case CommandLineOptions::Command::Help:
            out.write(helpText().toUtf8());
            return exitstatus::kSuccess;
        case CommandLineOptions::Command::Version:
            out.write(QByteArray("tarnwick ") + buildconfig::kShortVersion + '\n');
            return exitstatus::kSuccess;
        case CommandLineOptions::Command::History:
            return runHistoryCommand(options, platform.addressHistory, out, err);
        case CommandLineOptions::Command::Copy:
            return runCopyCommand(options, instance, out, err);
        case CommandLineOptions::Command::List:
        case CommandLineOptions::Command::Json:
        case CommandLineOptions::Command::Watch:
            break;
    }
    StatusCommand command(
        options, instance,
        [&platform, &services, &options] {
            return std::make_unique<StandaloneStatus>(platform, services, options.lookup);
        },
        output, err);
    QObject::connect(&command, &StatusCommand::finished, QCoreApplication::instance(),
                     &QCoreApplication::exit);
    QTimer::singleShot(0, &command, &StatusCommand::start);
    return QCoreApplication::exec();
}

int reportUsageError(const QString& error) {
    std::fprintf(stderr, "tarnwick: %s\n%s\n", qUtf8Printable(error), qUtf8Printable(usageLine()));
    return exitstatus::kUsage;
}

int reportClosedOutput() {
    std::fprintf(stderr, "tarnwick: %s\n",
                 qUtf8Printable(CommandLine::tr("standard output is closed")));
    return exitstatus::kError;
}
