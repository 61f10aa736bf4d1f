// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/HistoryEntry.h"

#include <QList>
#include <QObject>
#include <QString>

// The external addresses the machine had, kept on this machine only: every change, oldest first,
// the newest kMaxEntries of them (fewer where a store bounds its size too).
class AddressHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 10000;

    using QObject::QObject;
    ~AddressHistory() override = default;

    struct Contents {
        QList<HistoryEntry> entries;  // oldest first; what cannot be read is left out
        QString error;                // why nothing could be read; empty when it could
    };

    virtual Contents read() const = 0;
    QList<HistoryEntry> entries() const { return read().entries; }
    // Adds the entry when it is a change: when its address differs from the latest one kept of
    // its family (IPv4 or IPv6). The same address again, also after a restart, adds nothing.
    // False when nothing was added (no change, or it could not be written).
    virtual bool append(const HistoryEntry& entry) = 0;
    // Forgets every entry. False when they could not be removed.
    virtual bool clear() = 0;

signals:
    // The entries differ from what they were: one was added, or they were cleared.
    void changed();
};
