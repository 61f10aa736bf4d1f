// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AddressHistory.h"

#include <QString>
#include <array>
#include <optional>

#include <sys/types.h>

// The history in a file of JSON lines (historyline), written so that a crash or a full disk
// never spoils what was written before: each entry is one write() in append mode; a line a
// killed write cut short is cut away before the next; past the bound, the newest entries are
// written anew to a temporary file that replaces the old one. File 0600, folder 0700. Only the
// program in the status area writes it; commands only read it.
class FileAddressHistory final : public AddressHistory {
    Q_OBJECT
public:
    // $XDG_STATE_HOME/tarnwick/history.jsonl; ~/.local/state without an absolute variable.
    static QString defaultPath();

    explicit FileAddressHistory(QString path = defaultPath(), QObject* parent = nullptr);
    ~FileAddressHistory() override;

    const QString& path() const { return path_; }

    QList<HistoryEntry> entries() const override;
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

    // The count and the latest address of each family, read again when someone else changed
    // the file since.
    void refresh();
    void remember(int descriptor);
    // Keeps the newest kMaxEntries; false when the file could not be replaced (it stays).
    bool compact();
    // Once for a run of the same failure: a full disk is one warning, not one per answer.
    void warn(const char* what, int error);
    void warn(const char* what, const QString& reason);

    QString path_;
    std::optional<Identity> seen_;
    int count_ = 0;
    std::array<QString, 2> latest_;  // IPv4, IPv6
    bool leftoversChecked_ = false;
    QString lastWarning_;  // cleared by the next success
};
