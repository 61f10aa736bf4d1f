// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LocationDatabase.h"

#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Location databases in the MaxMind DB format, read with libmaxminddb. A city or country
// database gives the city and country (their English names), an ASN or ISP database the
// organisation. A database that cannot be used is told in one line on the tarnwick.geo
// category, once per problem.
//
// The files stay memory-mapped, so that only the pages a lookup touches are read: a city
// database is 30-70 MiB, too much to hold a copy of. Before each lookup the files are checked
// (device, inode, size, modification time) and opened again when another program replaced or
// rewrote them. A file cut short between that check and the read (cp over it truncates it
// first) would end the program with SIGBUS: MappedReadGuard turns its lost pages into zeros,
// the read is thrown away and the file opened again.
class MaxMindLocationDatabase final : public LocationDatabase {
    Q_OBJECT
public:
    // searchFolders: where open() looks when given no path.
    explicit MaxMindLocationDatabase(QStringList searchFolders, QObject* parent = nullptr);
    ~MaxMindLocationDatabase() override;

    // A folder holds databases by the usual names (locationDatabaseFiles); a file is used
    // whatever its name. Every database found must open, or none is used.
    QString open(const QString& path) override;
    void close() override;
    QStringList files() const override;
    QString error() const override { return error_; }
    bool reopenIfChanged() override;
    Location locate(const QString& address) override;

private:
    class File;
    // What identifies a file's contents without reading them.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static std::optional<Stamp> stampOf(const QString& path);
    QString fail(const QString& error);
    // False when a file was cut short under the read.
    bool readInto(const QString& address, Location* location);

    QStringList searchFolders_;
    std::vector<std::unique_ptr<File>> open_;
    // The path of the latest open() while not closed since, and the files it looked at as they
    // were then (nothing where there was none).
    std::optional<QString> openedPath_;
    std::vector<std::pair<QString, std::optional<Stamp>>> lookedAt_;
    QString error_;
    // What was told on stderr already: each problem once, not at every opening or lookup.
    QSet<QString> reported_;
};
