// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

class QSocketNotifier;
class QTimer;

// Hands a pasting client its bytes through the pipe it gave, then closes the pipe. Never blocks
// the main thread, and a reader that went away cannot stop the program with SIGPIPE.
class PipeWriter final : public QObject {
    Q_OBJECT
public:
    // Takes fd. Writes at once what the pipe takes; the rest (if any) follows whenever the pipe
    // has room, under parent, for at most kPatienceMs.
    static void start(int fd, QByteArray data, QObject* parent);

    static constexpr int kPatienceMs = 10000;

    ~PipeWriter() override;

private:
    PipeWriter(int fd, QByteArray data, QObject* parent);
    // Writes what fits; true when nothing is left to do (all written, or the reader is gone).
    bool writeSome();
    void finish();

    int fd_;
    QByteArray data_;
    qsizetype written_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer* patience_ = nullptr;
};

// write(2) that turns a reader's absence into EPIPE alone, without raising SIGPIPE.
qint64 writeWithoutSigpipe(int fd, const char* data, qint64 size);
