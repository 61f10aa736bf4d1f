// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/DescriptorOutput.h"

#include "platform/linux/wayland/PipeWriter.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// The same pipe or terminal through a description of our own: the non-blocking flag set on it
// reaches no one else. -1 when it cannot be opened (no /proc).
int openOwnDescription(int fd) {
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    return ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

CommandOutput::Written ended(int error) {
    if (error == EPIPE) {
        return {0, CommandOutput::State::ReaderGone, {}};
    }
    return {0, CommandOutput::State::Failed, QString::fromLocal8Bit(std::strerror(error))};
}

}  // namespace

DescriptorOutput::DescriptorOutput(int fd, QObject* parent) : CommandOutput(parent), fd_(fd) {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        return;  // the first write tells why
    }
    if (S_ISSOCK(status.st_mode)) {
        kind_ = Kind::Socket;
    } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        own_ = openOwnDescription(fd_);
        kind_ = own_ >= 0 ? Kind::NonBlocking : Kind::PolledFirst;
    }
}

DescriptorOutput::~DescriptorOutput() {
    delete notifier_;
    if (own_ >= 0) {
        ::close(own_);
    }
}

CommandOutput::Written DescriptorOutput::write(QByteArrayView data) {
    const int target = own_ >= 0 ? own_ : fd_;
    qint64 size = data.size();
    if (kind_ == Kind::PolledFirst) {
        pollfd room{target, POLLOUT, 0};
        if (::poll(&room, 1, 0) != 1) {
            return {};
        }
        if ((room.revents & POLLOUT) == 0) {
            // An error or a hang-up: the write below says which.
            size = std::min<qint64>(size, 1);
        }
        // With room for one more buffer, this much goes in without waiting.
        size = std::min<qint64>(size, PIPE_BUF);
    }
    for (;;) {
        const qint64 result = kind_ == Kind::Socket
                                  ? ::send(target, data.data(), static_cast<size_t>(size),
                                           MSG_DONTWAIT | MSG_NOSIGNAL)
                                  : writeWithoutSigpipe(target, data.data(), size);
        if (result >= 0) {
            return {result, State::Open, {}};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {};
        }
        return ended(errno);
    }
}

void DescriptorOutput::notifyWhenWritable() {
    if (!notifier_) {
        notifier_ = new QSocketNotifier(own_ >= 0 ? own_ : fd_, QSocketNotifier::Write, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            notifier_->setEnabled(false);
            emit writable();
        });
    }
    notifier_->setEnabled(true);
}

bool reserveClosedStandardDescriptors() {
    bool outputClosed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        outputClosed = outputClosed || fd == STDOUT_FILENO;
        // The lowest free number is the one that is closed.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return outputClosed;
}
