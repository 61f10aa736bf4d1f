// SPDX-License-Identifier: GPL-3.0-or-later
// Feeding a paste: a pipe is written without blocking and closed, and a reader that went away
// does not end the program.
#include "platform/linux/wayland/PipeWriter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QObject>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        if (read >= 0) {
            ::close(read);
        }
    }
};

// Reads what is there without blocking; true once the writer has closed its end.
bool drain(int fd, QByteArray* received) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            received->append(buffer, n);
        } else if (n == 0) {
            return true;
        } else {
            return false;
        }
    }
}

TEST(PipeWriterTest, SmallTextIsWrittenAndThePipeClosed) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    QObject owner;
    PipeWriter::start(pipe.write, QByteArray("192.0.2.10"), &owner);
    QByteArray received;
    EXPECT_TRUE(drain(pipe.read, &received));
    EXPECT_EQ(received, QByteArray("192.0.2.10"));
    EXPECT_TRUE(owner.children().isEmpty());
}

TEST(PipeWriterTest, MoreThanThePipeHoldsFollowsAsTheReaderReads) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    ASSERT_GT(::fcntl(pipe.write, F_SETPIPE_SZ, 4096), 0);
    QByteArray data(200000, 'x');
    for (qsizetype i = 0; i < data.size(); i += 97) {
        data[i] = static_cast<char>('a' + (i / 97) % 26);
    }
    QObject owner;
    PipeWriter::start(pipe.write, data, &owner);
    // The rest waits for room: the call above did not block.
    EXPECT_EQ(owner.children().size(), 1);
    QByteArray received;
    EXPECT_TRUE(testsupport::waitUntil([&] { return drain(pipe.read, &received); }));
    EXPECT_EQ(received, data);
}

TEST(PipeWriterTest, AReaderThatWentAwayRaisesNoSignal) {
    for (const qsizetype size : {qsizetype(10), qsizetype(200000)}) {
        Pipe pipe;
        ASSERT_GE(pipe.read, 0);
        ::close(pipe.read);
        pipe.read = -1;
        QObject owner;
        // SIGPIPE's default action would end this test program here.
        PipeWriter::start(pipe.write, QByteArray(size, 'x'), &owner);
        EXPECT_TRUE(owner.children().isEmpty()) << size;
        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << size;
        // The descriptor was closed.
        EXPECT_EQ(::fcntl(pipe.write, F_GETFD), -1);
    }
}

}  // namespace
