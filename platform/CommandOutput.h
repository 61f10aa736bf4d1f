// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

// Where a command prints, written without ever waiting for the reader: it takes what fits now
// and tells when more would, so that a reader that does not read holds nothing else up.
class CommandOutput : public QObject {
    Q_OBJECT
public:
    enum class State {
        Open,
        ReaderGone,  // the reading end was closed: a bar that ended the command
        Failed,      // anything else: nothing more can be written
    };
    struct Written {
        qint64 bytes = 0;  // taken from the front of the data; 0 while the reader is behind
        State state = State::Open;
        QString error;  // why, when Failed
    };

    using QObject::QObject;
    ~CommandOutput() override = default;

    // Past Open, nothing more is written.
    virtual Written write(QByteArrayView data) = 0;
    // writable() comes once more would fit, then not again before the next call.
    virtual void notifyWhenWritable() = 0;

signals:
    void writable();
};
