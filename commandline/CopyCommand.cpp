// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/CopyCommand.h"

#include "commandline/RunCommand.h"
#include "platform/RunningInstance.h"

#include <QCoreApplication>
#include <QIODevice>

namespace {

// The command line's texts share one translation context.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

QString nothingToCopy(CopiedAddress which) {
    switch (which) {
        case CopiedAddress::External:
            return CommandLine::tr("no external address to copy");
        case CopiedAddress::Local:
            return CommandLine::tr("no local address to copy");
    }
    return QString();
}

}  // namespace

int runCopyCommand(const CommandLineOptions& options, RunningInstance& instance, QIODevice& out,
                   QIODevice& err) {
    const CopyResult result = instance.copy(options.copied);
    QString problem;
    switch (result.outcome) {
        case CopyResult::Outcome::Copied:
            out.write(result.text.toUtf8() + '\n');
            return exitstatus::kSuccess;
        case CopyResult::Outcome::NothingToCopy:
            problem = nothingToCopy(options.copied);
            break;
        case CopyResult::Outcome::NotRunning:
            problem = CommandLine::tr("Tarnwick is not running; start it to copy an address");
            break;
        case CopyResult::Outcome::Refused:
            problem = CommandLine::tr("the running Tarnwick refused to copy: %1").arg(result.text);
            break;
        case CopyResult::Outcome::Failed:
            problem = result.text;
            break;
    }
    err.write(QStringLiteral("tarnwick: %1\n").arg(problem).toUtf8());
    return exitstatus::kError;
}
