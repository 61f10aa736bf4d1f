// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commandline/CommandLineOptions.h"
#include "commandline/LatestLineWriter.h"
#include "platform/AddressStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CommandOutput;
class QIODevice;
class RunningInstance;
class StandaloneStatus;

// Runs --list, --json or --watch: asks the running Tarnwick when there is one, so that nothing
// is looked up twice, and works on its own otherwise. --watch follows the running Tarnwick as
// it comes and goes, and prints only the latest line while its reader is behind. A reader that
// goes ends the command with 0; an output that cannot be written, with 1.
class StatusCommand : public QObject {
    Q_OBJECT
public:
    // Makes the status a command works out on its own; the command owns what it gets.
    using StandaloneFactory = std::function<std::unique_ptr<StandaloneStatus>()>;

    StatusCommand(const CommandLineOptions& options, RunningInstance& instance,
                  StandaloneFactory makeStandalone, CommandOutput& out, QIODevice& err,
                  QObject* parent = nullptr);
    ~StatusCommand() override;

    // From the event loop: the command may end before anything else runs.
    void start();

signals:
    // The command is over: 0 when it printed what was asked, 1 after an error line.
    void finished(int exitCode);

private:
    void readOnce();
    void watch();
    void followInstance();
    void workAlone();
    void print(const AddressStatus& status);
    // One-shot commands end once the answer is written.
    void printAndFinish(const AddressStatus& status);
    void fail(const QString& message);

    CommandLineOptions options_;
    RunningInstance& instance_;
    StandaloneFactory makeStandalone_;
    LatestLineWriter out_;
    QIODevice& err_;
    std::unique_ptr<StandaloneStatus> standalone_;
};
