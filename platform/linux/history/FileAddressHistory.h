// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressHistory.h"

#include <QString>
#include <array>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The history in a file of JSON lines (historyline), written so that a crash or a full disk
// never spoils what was written before: each entry is one write() in append mode; a line a
// killed write cut short is cut away before the next; past either bound, the newest entries are
// written anew to a temporary file that replaces the old one. File 0600, folder 0700. Only the
// program in the status area writes it; commands only read it.
//
// Only a regular file is used, opened without following a link or waiting: a named pipe would
// stall the caller for good, a device could be read without end, and through a link the repair
// and the rewrite would act on some other file. A file without its owner's write permission is
// read but left as it is. Reads take at most the last kMaxBytes, so a file grown huge by some
// accident costs no more than one within the bound.
class FileAddressHistory final : public AddressHistory {
    Q_OBJECT
public:
    // $XDG_STATE_HOME/tarnwick/history.jsonl; ~/.local/state without an absolute variable.
    static QString defaultPath();
    // Besides AddressHistory::kMaxEntries: 10,000 ordinary entries (some 150 bytes each) take
    // about a third of it, so that only entries bloated by a service reach it.
    static constexpr qint64 kMaxBytes = 4LL << 20;

    explicit FileAddressHistory(QString path = defaultPath(), QObject* parent = nullptr);
    ~FileAddressHistory() override;

    const QString& path() const { return path_; }

    Contents read() const override;
    bool append(const HistoryEntry& entry) override;
    bool clear() override;

private:
    // What tells that the file is still the one read last.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0;  // nanoseconds

        friend bool operator==(const Identity&, const Identity&) = default;
    };

    struct Tail {
        QList<HistoryEntry> entries;  // the newest, at most kMaxEntries
        bool beyondBounds = false;    // older entries or bytes than the bounds hold
        std::optional<Identity> identity;
        QString error;
    };

    static Identity identityOf(const struct stat& status);
    Tail readTail() const;
    // The count and the latest address of each family, read again when someone else changed
    // the file since. Gives why the file cannot be the history, or nothing.
    QString refresh();
    // Keeps the newest entries within both bounds; false when the file could not be replaced
    // (it stays).
    bool compact();
    // Once for a run of the same failure: a full disk is one warning, not one per answer.
    void warn(const char* what, int error);
    void warn(const char* what, const QString& reason);
    void warn(const QString& message);

    QString path_;
    std::optional<Identity> seen_;
    int count_ = 0;                  // more than kMaxEntries when past the bound
    std::array<QString, 2> latest_;  // IPv4, IPv6
    bool leftoversChecked_ = false;
    QString lastWarning_;  // cleared by the next success
};
