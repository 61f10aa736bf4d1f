// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/StatusCommand.h"

#include "commandline/StandaloneStatus.h"
#include "commandline/StatusText.h"
#include "platform/RunningInstance.h"

#include <QIODevice>

StatusCommand::StatusCommand(const CommandLineOptions& options, RunningInstance& instance,
                             StandaloneFactory makeStandalone, QIODevice& out, QIODevice& err,
                             QObject* parent)
    : QObject(parent),
      options_(options),
      instance_(instance),
      makeStandalone_(std::move(makeStandalone)),
      out_(out),
      err_(err) {}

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
            print(*status);
            emit finished(0);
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
            print(status);
            standalone_.reset();
            emit finished(0);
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
    // Its lookups serve this command now.
    standalone_.reset();
    QString error;
    if (const std::optional<AddressStatus> status = instance_.readStatus(&error)) {
        print(*status);
    }
    // One that does not answer yet tells its status by its next change.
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
            // A bar redraws for every line: one that says nothing new is not sent.
            if (line == lastLine_) {
                return;
            }
            lastLine_ = line;
            break;
        case CommandLineOptions::Command::Help:
        case CommandLineOptions::Command::Version:
        case CommandLineOptions::Command::History:
            return;
    }
    out_.write(line + '\n');
}

void StatusCommand::fail(const QString& message) {
    err_.write(QStringLiteral("tarnwick: %1\n").arg(message).toUtf8());
    emit finished(1);
}
