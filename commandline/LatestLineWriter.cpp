// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline/LatestLineWriter.h"

#include "platform/CommandOutput.h"

#include <utility>

LatestLineWriter::LatestLineWriter(CommandOutput& output, QObject* parent)
    : QObject(parent), output_(output) {
    connect(&output_, &CommandOutput::writable, this, [this] {
        if (current_) {
            flush();
        }
    });
}

void LatestLineWriter::write(const QByteArray& text) {
    if (ended_) {
        return;
    }
    // None of it reached the reader: it can still give way to this one.
    if (current_ && written_ == 0) {
        current_.reset();
    }
    // A bar redraws for every line: one that says nothing new is not sent, and one waiting
    // behind it is dropped when the state came back to what the reader gets anyway.
    if (text == (current_ ? *current_ : delivered_)) {
        waiting_.reset();
        return;
    }
    waiting_ = text;
    if (!current_) {
        flush();
    }
}

void LatestLineWriter::flush() {
    while (!ended_) {
        if (!current_) {
            if (!waiting_) {
                emit drained();
                return;
            }
            current_ = std::exchange(waiting_, std::nullopt);
            written_ = 0;
        }
        while (written_ < current_->size()) {
            const CommandOutput::Written written =
                output_.write(QByteArrayView(*current_).sliced(written_));
            if (written.bytes > 0 && written_ == 0) {
                delivered_ = *current_;
            }
            written_ += written.bytes;
            if (written.state != CommandOutput::State::Open) {
                ended_ = true;
                current_.reset();
                waiting_.reset();
                if (written.state == CommandOutput::State::ReaderGone) {
                    emit readerGone();
                } else {
                    emit failed(written.error);
                }
                return;
            }
            if (written.bytes == 0) {
                output_.notifyWhenWritable();
                return;
            }
        }
        current_.reset();
    }
}
