// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/system/SaveFileLeftovers.h"

#include "platform/linux/system/SmallFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace {

// The last line of a complete note: a note cut short by a kill names too few files to trust.
const QByteArray kEnd = QByteArrayLiteral(".");
// How long a write may run, from its note to the linking of its temporary file; and the clocks'
// slack the other way.
constexpr qint64 kLongestWriteSeconds = 60;
constexpr qint64 kSlackSeconds = 2;
// A note names the few leftovers already there; one longer than this is not trusted.
constexpr qint64 kMaxNoteBytes = 1024 * 1024;

QString notePathFor(const QString& path) {
    return path + QStringLiteral(".tarnwick-write");
}

// The files beside path named as QSaveFile names its temporary files: "<file>." and six
// letters or digits.
QStringList temporaryLookalikes(const QString& path) {
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QLatin1Char('.');
    // Checked by hand: this runs at every start, and a regular expression would keep its
    // compiler's memory for the rest of the run.
    const auto isSuffix = [](QStringView suffix) {
        return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                   return c.unicode() < 0x80 && c.isLetterOrNumber();
               });
    };
    QStringList names;
    for (const QString& name :
         file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (name.startsWith(prefix) && isSuffix(QStringView(name).mid(prefix.size()))) {
            names.append(name);
        }
    }
    return names;
}

}  // namespace

SaveFileWriteNote::SaveFileWriteNote(const QString& path) : notePath_(notePathFor(path)) {
    // Opening a named pipe to write would wait for a reader; what is not a file is not ours.
    if (SmallFile::read(notePath_, kMaxNoteBytes).kind == SmallFile::Kind::NotAFile) {
        notePath_.clear();
        return;
    }
    QByteArray note;
    for (const QString& name : temporaryLookalikes(path)) {
        note += QFile::encodeName(name) + '\n';
    }
    note += kEnd + '\n';
    QFile file(notePath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(note) != note.size()) {
        // Without a note nothing this write leaves is ever removed: a file too many, not one
        // too few.
        file.remove();
    }
}

SaveFileWriteNote::~SaveFileWriteNote() {
    if (!notePath_.isEmpty()) {
        QFile::remove(notePath_);
    }
}

int removeSaveFileLeftovers(const QString& path) {
    const QString notePath = notePathFor(path);
    const SmallFile note = SmallFile::read(notePath, kMaxNoteBytes);
    if (note.kind != SmallFile::Kind::Regular && note.kind != SmallFile::Kind::TooLarge) {
        return 0;
    }
    const QDateTime began = QFileInfo(notePath).lastModified();
    // A note too long to trust reads as one cut short.
    QList<QByteArray> there = note.bytes.split('\n');
    while (!there.isEmpty() && there.constLast().isEmpty()) {
        there.removeLast();
    }
    int removed = 0;
    if (!there.isEmpty() && there.constLast() == kEnd) {
        QDir folder = QFileInfo(path).dir();
        for (const QString& name : temporaryLookalikes(path)) {
            if (there.contains(QFile::encodeName(name))) {
                continue;
            }
            const QDateTime written = QFileInfo(folder.filePath(name)).lastModified();
            if (written >= began.addSecs(-kSlackSeconds) &&
                written <= began.addSecs(kLongestWriteSeconds) && folder.remove(name)) {
                ++removed;
            }
        }
    }
    QFile::remove(notePath);
    return removed;
}
