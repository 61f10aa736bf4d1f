// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/StatusCommand.h"

#include "commandline/StandaloneStatus.h"
#include "commandline/StatusText.h"
#include "platform/RunningInstance.h"

#include <QCoreApplication>
#include <QIODevice>

namespace {

// The command line's texts share one translation context.
struct CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

}  // namespace

StatusCommand::StatusCommand(const CommandLineOptions& options, RunningInstance& instance,
                             StandaloneFactory makeStandalone, CommandOutput& out, QIODevice& err,
                             QObject* parent)
    : QObject(parent),
      options_(options),
      instance_(instance),
      makeStandalone_(std::move(makeStandalone)),
      out_(out),
      err_(err) {
    connect(&out_, &LatestLineWriter::readerGone, this, [this] { emit finished(0); });
    connect(&out_, &LatestLineWriter::failed, this, [this](const QString& error) {
        fail(CommandLine::tr("cannot write the output: %1").arg(error));
    });
}

StatusCommand::~StatusCommand() = default;

void StatusCommand::start() {
    if (options_.command == CommandLineOptions::Command::Watch) {
        watch();
    } else {
        readOnce();
    }
}

void StatusCommand::readOnce() {
    if (instance_.isRunning()) {
        QString error;
        if (const std::optional<AddressStatus> status = instance_.readStatus(&error)) {
            printAndFinish(*status);
        } else {
            fail(error);
        }
        return;
    }
    standalone_ = makeStandalone_();
    // The one status it tells is the answer.
    connect(
        standalone_.get(), &StandaloneStatus::statusChanged, this,
        [this](const AddressStatus& status) {
            standalone_.reset();
            printAndFinish(status);
        },
        Qt::QueuedConnection);
    standalone_->read();
}

void StatusCommand::watch() {
    QString error;
    // Without a session bus there is no running Tarnwick to follow, ever.
    if (!instance_.watch(&error)) {
        workAlone();
        return;
    }
    connect(&instance_, &RunningInstance::statusChanged, this, &StatusCommand::print);
    connect(&instance_, &RunningInstance::appeared, this, &StatusCommand::followInstance);
    connect(&instance_, &RunningInstance::disappeared, this, &StatusCommand::workAlone);
    if (instance_.isRunning()) {
        followInstance();
    } else {
        workAlone();
    }
}

void StatusCommand::followInstance() {
    // Its lookups serve this command now. Its status comes once it answers, asked without
    // waiting: one that is stopped holds up neither the output nor the bus.
    standalone_.reset();
}

void StatusCommand::workAlone() {
    if (standalone_) {
        return;
    }
    standalone_ = makeStandalone_();
    connect(standalone_.get(), &StandaloneStatus::statusChanged, this, &StatusCommand::print);
    QString error;
    if (!standalone_->watch(&error)) {
        standalone_.reset();
        fail(error);
    }
}

void StatusCommand::print(const AddressStatus& status) {
    QByteArray line;
    switch (options_.command) {
        case CommandLineOptions::Command::List:
            line = statustext::table(status).toUtf8();
            break;
        case CommandLineOptions::Command::Json:
            line = statustext::jsonLine(status);
            break;
        case CommandLineOptions::Command::Watch:
            switch (options_.format) {
                case CommandLineOptions::Format::Text:
                    line = statustext::textLine(status).toUtf8();
                    break;
                case CommandLineOptions::Format::Json:
                    line = statustext::jsonLine(status);
                    break;
                case CommandLineOptions::Format::Waybar:
                    line = statustext::waybarLine(status);
                    break;
            }
            break;
        case CommandLineOptions::Command::Help:
        case CommandLineOptions::Command::Version:
        case CommandLineOptions::Command::History:
        case CommandLineOptions::Command::Copy:
            return;
    }
    out_.write(line + '\n');
}

void StatusCommand::printAndFinish(const AddressStatus& status) {
    connect(&out_, &LatestLineWriter::drained, this, [this] { emit finished(0); });
    print(status);
}

void StatusCommand::fail(const QString& message) {
    err_.write(QStringLiteral("tarnwick: %1\n").arg(message).toUtf8());
    emit finished(1);
}
