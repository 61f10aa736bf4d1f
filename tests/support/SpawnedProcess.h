// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <chrono>

namespace testsupport {

// A child process started with posix_spawn, its standard output on a pipe. For peers that run
// beside threaded code under ThreadSanitizer: QProcess starts children in a way that runtime does
// not follow, and it then reports races on correctly locked data in the parent.
class SpawnedProcess {
public:
    SpawnedProcess() = default;
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    // Starts the program (looked up on PATH when it has no slash); false with the reason on
    // failure.
    bool start(const QString& program, const QStringList& arguments, QString* why);
    // One line of standard output without its newline; false if none came in time or it ended.
    bool readLine(QByteArray* line, std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL if it has not ended within a few seconds; reaps it.
    void stop();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    int output_ = -1;
    QByteArray buffered_;
};

}  // namespace testsupport
