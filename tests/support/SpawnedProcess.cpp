// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SpawnedProcess.h"

#include "tests/support/Wait.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child with its standard output on a pipe, hands that output out line by line under a
// deadline, and ends and reaps the child. start() fills the process id and the pipe's read end;
// readLine() keeps what it has read beyond one line for the next call; stop() clears both handles,
// so the destructor can call it again without effect.
extern char** environ;

namespace testsupport {

SpawnedProcess::~SpawnedProcess() {
    stop();
}

bool SpawnedProcess::start(const QString& program, const QStringList& arguments, QString* why) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made on its
    // standard output does not inherit the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *why = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

    // Owns the bytes argv points into, so it must outlive the spawn call.
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& argument : arguments) {
        storage.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& word : storage) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The error comes back as the return value, not in errno.
    const int error = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        pid_ = 0;
        *why = program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    output_ = pipeFds[0];
    return true;
}

bool SpawnedProcess::readLine(QByteArray* line, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout * timeoutScale());
    for (;;) {
        // Looks in the buffer before the deadline: if one read brought "a\nb\n", the next call
        // returns "b" without polling.
        const qsizetype end = buffered_.indexOf('\n');
        if (end >= 0) {
            *line = buffered_.left(end);
            buffered_.remove(0, end + 1);
            return true;
        }
        if (output_ < 0 || deadline.hasExpired()) {
            return false;
        }
        pollfd entry{output_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        // End of output or a read error: the next round finds no descriptor and returns false.
        if (count <= 0) {
            ::close(output_);
            output_ = -1;
            continue;
        }
        buffered_.append(chunk, count);
    }
}

void SpawnedProcess::stop() {
    if (output_ >= 0) {
        ::close(output_);
        output_ = -1;
    }
    // kill() with 0 would signal the caller's whole process group.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    QDeadlineTimer deadline(std::chrono::seconds(5));
    int status = 0;
    // waitpid gives 0 while the child still runs.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    pid_ = 0;
}

}  // namespace testsupport
