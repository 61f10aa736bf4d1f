// SPDX-License-Identifier: GPL-3.0-or-later
// A command's output on real descriptors: a pipe nobody reads, a reader that goes, a device
// that fails, a socket, and standard descriptors closed at start (in a child process).
#include "platform/linux/session/DescriptorOutput.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

namespace {

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe() {
        for (const int fd : ends) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    void closeEnd(int which) {
        ::close(ends[which]);
        ends[which] = -1;
    }
    int ends[2] = {-1, -1};
};

// Writes until the output takes nothing more; what it took.
qint64 fill(DescriptorOutput& output, CommandOutput::State* state = nullptr) {
    const QByteArray chunk(64 * 1024, 'x');
    qint64 total = 0;
    for (;;) {
        const CommandOutput::Written written = output.write(chunk);
        total += written.bytes;
        if (written.bytes == 0 || written.state != CommandOutput::State::Open) {
            if (state) {
                *state = written.state;
            }
            return total;
        }
    }
}

TEST(DescriptorOutputTest, APipeNobodyReadsTakesWhatFitsAndTellsWhenMoreWould) {
    Pipe pipe;
    DescriptorOutput output(pipe.ends[1]);
    CommandOutput::State state = CommandOutput::State::Failed;
    const qint64 taken = fill(output, &state);
    EXPECT_EQ(state, CommandOutput::State::Open);
    EXPECT_GT(taken, 0);
    EXPECT_LE(taken, ::fcntl(pipe.ends[1], F_GETPIPE_SZ));
    // The descriptor it was given stays as it was: someone else may hold it too.
    EXPECT_EQ(::fcntl(pipe.ends[1], F_GETFL) & O_NONBLOCK, 0);

    int told = 0;
    QObject::connect(&output, &CommandOutput::writable, [&told] { ++told; });
    output.notifyWhenWritable();
    testsupport::serveEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(told, 0);
    QByteArray read(taken, '\0');
    qint64 got = 0;
    while (got < taken) {
        const ssize_t n = ::read(pipe.ends[0], read.data() + got, static_cast<size_t>(taken - got));
        ASSERT_GT(n, 0);
        got += n;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return told == 1; }));
    EXPECT_GT(output.write("more\n").bytes, 0);
}

TEST(DescriptorOutputTest, AReaderThatWentIsReaderGoneWithoutSigpipe) {
    // SIGPIPE's default action would end this test program here.
    Pipe pipe;
    pipe.closeEnd(0);
    DescriptorOutput output(pipe.ends[1]);
    const CommandOutput::Written written = output.write("line\n");
    EXPECT_EQ(written.state, CommandOutput::State::ReaderGone);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(DescriptorOutputTest, ADeviceThatFailsIsFailedWithTheReason) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    DescriptorOutput output(full);
    const CommandOutput::Written written = output.write("line\n");
    EXPECT_EQ(written.state, CommandOutput::State::Failed);
    EXPECT_EQ(written.error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    ::close(full);
}

TEST(DescriptorOutputTest, ASocketNobodyReadsTakesWhatFitsAndGoesOnOpen) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    {
        DescriptorOutput output(ends[0]);
        CommandOutput::State state = CommandOutput::State::Failed;
        EXPECT_GT(fill(output, &state), 0);
        EXPECT_EQ(state, CommandOutput::State::Open);
        EXPECT_EQ(::fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0);
        ::close(ends[1]);
        EXPECT_EQ(output.write("line\n").state, CommandOutput::State::ReaderGone);
    }
    ::close(ends[0]);
}

TEST(DescriptorOutputTest, ClosedStandardDescriptorsAreHeldByDevNull) {
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    for (const bool closeOutput : {true, false}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(STDIN_FILENO);
            if (closeOutput) {
                ::close(STDOUT_FILENO);
            }
            const bool told = reserveClosedStandardDescriptors();
            // A descriptor opened now must not take a standard number.
            const int next = ::open("/dev/zero", O_RDONLY);
            struct stat in {
            }, out{};
            const bool held = ::fstat(STDIN_FILENO, &in) == 0 && in.st_rdev == null.st_rdev &&
                              ::fstat(STDOUT_FILENO, &out) == 0 &&
                              (!closeOutput || out.st_rdev == null.st_rdev);
            ::_exit(told == closeOutput && held && next > STDERR_FILENO ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << closeOutput;
    }
}

}  // namespace
