// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// QSaveFile writes an unnamed temporary file, links it beside the target as "<file>.XXXXXX"
// and renames that over the target. A writer killed between the link and the rename leaves the
// linked file behind, and every such kill adds one. A name like that may also be the user's
// own copy ("tarnwick.conf.Backup"), so only what a killed write of ours left is removed: each
// write is noted beside the file ("<file>.tarnwick-write", with the names of that kind already
// there), and the note is gone once the write has ended.

// Notes a write of the file at path for as long as it lives.
class SaveFileWriteNote {
public:
    explicit SaveFileWriteNote(const QString& path);
    ~SaveFileWriteNote();
    SaveFileWriteNote(const SaveFileWriteNote&) = delete;
    SaveFileWriteNote& operator=(const SaveFileWriteNote&) = delete;

private:
    QString notePath_;
};

// After a write that was killed (its note is still there): removes the files named like
// QSaveFile's temporary files that were not there when it began and were written while it ran,
// then the note. Gives how many files went. Only for files no other process writes at the same
// moment (or under a lock the caller holds).
int removeSaveFileLeftovers(const QString& path);
