// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/wayland/PipeWriter.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

qint64 writeWithoutSigpipe(int fd, const char* data, qint64 size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;

    const ssize_t result = ::write(fd, data, static_cast<size_t>(size));
    const int error = errno;
    // The blocked SIGPIPE our write raised is taken back, so it never reaches the process;
    // one that was pending before is someone else's and stays.
    if (result < 0 && error == EPIPE && !wasPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = error;
    return result;
}

void PipeWriter::start(int fd, QByteArray data, QObject* parent) {
    auto* writer = new PipeWriter(fd, std::move(data), parent);
    if (writer->writeSome()) {
        delete writer;
        return;
    }
    writer->notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(writer->notifier_.get(), &QSocketNotifier::activated, writer, [writer] {
        if (writer->writeSome()) {
            writer->finish();
        }
    });
    // A reader that never reads does not keep the pipe open for ever.
    writer->patience_ = new QTimer(writer);
    writer->patience_->setSingleShot(true);
    connect(writer->patience_, &QTimer::timeout, writer, &PipeWriter::finish);
    writer->patience_->start(kPatienceMs);
}

PipeWriter::PipeWriter(int fd, QByteArray data, QObject* parent)
    : QObject(parent), fd_(fd), data_(std::move(data)) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    }
}

PipeWriter::~PipeWriter() {
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool PipeWriter::writeSome() {
    while (written_ < data_.size()) {
        const qint64 result =
            writeWithoutSigpipe(fd_, data_.constData() + written_, data_.size() - written_);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            // EAGAIN: the pipe is full, wait for room. Anything else: the reader is gone.
            return errno != EAGAIN;
        }
        written_ += result;
    }
    return true;
}

void PipeWriter::finish() {
    if (notifier_) {
        notifier_->setEnabled(false);
    }
    deleteLater();
}
