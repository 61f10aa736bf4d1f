// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LocationDatabase.h"

#include <QSet>
#include <QStringList>
#include <memory>
#include <vector>

// Location databases in the MaxMind DB format, read with libmaxminddb (memory-mapped, so that
// only the pages a lookup touches are read). A city or country database gives the city and
// country (their English names), an ASN or ISP database the organisation. A database that
// cannot be used is told in one line on the tarnwick.geo category, once per problem.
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
    Location locate(const QString& address) const override;

private:
    class File;
    QString fail(const QString& error);

    QStringList searchFolders_;
    std::vector<std::unique_ptr<File>> open_;
    QString error_;
    // What was told on stderr already: each problem once, not at every opening or lookup.
    mutable QSet<QString> reported_;
};
