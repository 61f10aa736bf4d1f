// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CommandOutput.h"

#include <unistd.h>

class QSocketNotifier;

// A command's output on a descriptor (the standard output), written without waiting. The
// descriptor's own flags are shared with whoever else holds it (a shell, for a terminal), so a
// pipe or a terminal is written through a second, non-blocking descriptor opened on it, and a
// socket by sends that do not wait; anything else (a file) never holds a writer up and is
// written as it is. Where the second descriptor cannot be opened, at most PIPE_BUF bytes go in
// at a time, and only while poll() says there is room. A closed reader is EPIPE, never SIGPIPE.
class DescriptorOutput final : public CommandOutput {
    Q_OBJECT
public:
    explicit DescriptorOutput(int fd = STDOUT_FILENO, QObject* parent = nullptr);
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    Written write(QByteArrayView data) override;
    void notifyWhenWritable() override;

private:
    enum class Kind { Plain, NonBlocking, Socket, PolledFirst };

    int fd_;
    int own_ = -1;  // the second descriptor, when one was opened
    Kind kind_ = Kind::Plain;
    QSocketNotifier* notifier_ = nullptr;
};

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is closed, so that no
// descriptor opened later takes its number and gets what is meant for the terminal. Before
// anything else opens a descriptor. True when the standard output was closed.
bool reserveClosedStandardDescriptors();
