// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// What a location database knows of one address; each part absent where it knows nothing, and
// cut to boundedtext::kMaxLength.
struct Location {
    std::optional<QString> organisation;
    std::optional<QString> city;
    std::optional<QString> country;
    // The country's ISO 3166-1 alpha-2 code, as the database gives it.
    std::optional<QString> countryCode = std::nullopt;

    friend bool operator==(const Location&, const Location&) = default;
};

// MaxMind-format databases on this machine that tell who holds an address and where it is, so
// that no lookup service has to be told more than is needed to learn the address.
class LocationDatabase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocationDatabase() override = default;

    // Opens the databases at path: a file, or a folder searched for the usual file names; an
    // empty path searches the usual folders. Whatever was open is closed first. Empty when a
    // database is in use afterwards, else why none is, in a line for the user (also error()).
    virtual QString open(const QString& path) = 0;
    // No database is in use afterwards, and there is no error.
    virtual void close() = 0;
    // The files in use; none while closed or after an open that failed.
    virtual QStringList files() const = 0;
    // Why the latest open gave no database; empty after a good open and after close().
    virtual QString error() const = 0;
    // Opens again, as the latest open() did, when a file it looked at has changed on disk
    // since: replaced, rewritten or cut short; also a file it could not use, or did not find.
    // True when it opened again (and changed() was emitted).
    virtual bool reopenIfChanged() = 0;
    // What the open databases know of an address in numeric form; nothing of an address they
    // do not hold, or while none is open. Files changed on disk are opened again first.
    virtual Location locate(const QString& address) = 0;

signals:
    // After every open (also one of reopenIfChanged() or locate()) and close: files() and
    // error() may say something new.
    void changed();
};
