// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A small file of the program's own (settings, a note beside them), read only when it is a
// file of a sensible size. QFile and QSettings open and read whatever the name leads to: they
// block on a named pipe until a writer comes, read a device without end and take in a huge file
// whole.
struct SmallFile {
    enum class Kind {
        Missing,     // nothing there (or a dangling link): a new file may be written
        Regular,     // a file, read into bytes
        NotAFile,    // a named pipe, a device, a directory or a socket: never opened
        TooLarge,    // a file above the cap, left unread
        Unreadable,  // a file that could not be opened or read
    };

    Kind kind = Kind::Missing;
    QByteArray bytes;       // Regular: the whole file
    bool writable = false;  // Regular: it has a write permission bit and may be written
    QString what;           // NotAFile: what it is ("a named pipe"); Unreadable: why

    // Follows symbolic links; never blocks and never reads more than maxBytes + 1 bytes.
    static SmallFile read(const QString& path, qint64 maxBytes);
};
