// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class CommandOutput;

// A command's lines for a reader that may fall behind. A line the reader has part of is written
// whole; of the lines that come meanwhile only the latest waits, since a bar shows only the
// latest. So at most two lines are held however long the reader does not read, and the
// command goes on reading the bus meanwhile.
class LatestLineWriter : public QObject {
    Q_OBJECT
public:
    explicit LatestLineWriter(CommandOutput& output, QObject* parent = nullptr);

    // text ends with its newline. A text like the one the reader ends up with is not sent.
    void write(const QByteArray& text);
    // Nothing given is left to write.
    bool isIdle() const { return !current_ && !waiting_; }

signals:
    // All that was given is written.
    void drained();
    // The reader closed its end; nothing more is written.
    void readerGone();
    // The output cannot be written; nothing more is.
    void failed(const QString& error);

private:
    void flush();

    CommandOutput& output_;
    std::optional<QByteArray> current_;  // being written, up to written_
    qsizetype written_ = 0;
    std::optional<QByteArray> waiting_;
    QByteArray delivered_;  // the last text the reader got a part of
    bool ended_ = false;
};
