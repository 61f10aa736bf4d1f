// SPDX-License-Identifier: GPL-3.0-or-later
// The location databases on real files: the small city and ASN databases written at build time
// (tests/support/make_location_databases.pl), damaged copies of them, files that change on disk
// while open, and the search for the usual file names.
#include "platform/linux/geo/LocationDatabaseFiles.h"
#include "platform/linux/geo/MaxMindLocationDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const QString kDatabases = QStringLiteral(TARNWICK_TEST_LOCATION_DATABASES);
const QString kCity = kDatabases + QStringLiteral("/GeoLite2-City.mmdb");
const QString kAsn = kDatabases + QStringLiteral("/GeoLite2-ASN.mmdb");
const QString kNewerCity = kDatabases + QStringLiteral("/replacement/GeoLite2-City.mmdb");

QByteArray contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// Rewrites the file in place as cp does over an existing file: the same inode, truncated first.
void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Puts a new file in its place as an updater does: written beside it and renamed over it.
void replace(const QString& path, const QByteArray& bytes) {
    const QString next = path + QStringLiteral(".new");
    write(next, bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()),
              0);
}

ino_t inode(const QString& path) {
    struct stat status {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &status), 0) << qPrintable(path);
    return status.st_ino;
}

// The warnings logged while it lives.
class LoggedWarnings {
public:
    LoggedWarnings() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (type == QtWarningMsg && QLatin1String(context.category) == "tarnwick.geo") {
                    lines().append(message);
                }
            });
    }
    ~LoggedWarnings() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList logged;
        return logged;
    }

private:
    QtMessageHandler previous_;
};

// The country's code comes from the database's own iso_code.
const Location kLeeds{QStringLiteral("Example Networks"), QStringLiteral("Leeds"),
                      QStringLiteral("United Kingdom"), QStringLiteral("GB")};
const Location kBerlin{QStringLiteral("Example Networks"), QStringLiteral("Berlin"),
                       QStringLiteral("Germany"), QStringLiteral("DE")};
const Location kFrance{std::nullopt, std::nullopt, QStringLiteral("France"), QStringLiteral("FR")};
const Location kLeedsCity{std::nullopt, QStringLiteral("Leeds"), QStringLiteral("United Kingdom"),
                          QStringLiteral("GB")};
const Location kYorkCity{std::nullopt, QStringLiteral("York"), QStringLiteral("United Kingdom"),
                         QStringLiteral("GB")};
// The record of texts far too long to show, cut at a character: the city's 255th code unit
// would be the first half of an emoji.
const Location kLongTexts{
    QStringLiteral("Example Networks ").repeated(15).trimmed() + QStringLiteral("…"),
    QString(254, QLatin1Char('x')) + QStringLiteral("…"),
    QString(255, QChar(0xDC)) + QStringLiteral("…"), QStringLiteral("ZZ")};

struct LocateCase {
    const char* address;
    Location expected;
};

TEST(MaxMindLocationDatabaseTest, TheFolderGivesOrganisationCityAndCountryOfBothFamilies) {
    MaxMindLocationDatabase database({});
    ASSERT_EQ(database.open(kDatabases), QString());
    EXPECT_EQ(database.files(), (QStringList{kCity, kAsn}));
    EXPECT_EQ(database.error(), QString());
    const LocateCase cases[] = {
        {"203.0.113.7", kLeeds},
        {"2001:db8:1::5", kBerlin},
        {"2001:db8:1:ffff:ffff:ffff:ffff:ffff", kBerlin},
        {"198.51.100.1", kFrance},  // a country without a city, and no organisation
        {"192.0.2.130", kLongTexts},
        {"192.0.2.1", Location()},  // in neither database
        {"2001:db8:2::1", Location()},
        {"not an address", Location()},
    };
    for (const LocateCase& c : cases) {
        EXPECT_EQ(database.locate(QString::fromLatin1(c.address)), c.expected) << c.address;
    }
}

TEST(MaxMindLocationDatabaseTest, AFileIsUsedAloneAndCloseForgetsIt) {
    MaxMindLocationDatabase database({});
    int changed = 0;
    QObject::connect(&database, &LocationDatabase::changed, [&changed] { ++changed; });
    ASSERT_EQ(database.open(kCity), QString());
    EXPECT_EQ(database.files(), QStringList{kCity});
    EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), kLeedsCity);
    database.close();
    EXPECT_TRUE(database.files().isEmpty());
    EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), Location());
    EXPECT_EQ(changed, 2);
}

TEST(MaxMindLocationDatabaseTest, WhatCannotBeOpenedIsToldOnceAndNothingIsInUse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray city = contents(kCity);
    QByteArray random(4096, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    write(dir.filePath(QStringLiteral("random.mmdb")), random);
    write(dir.filePath(QStringLiteral("truncated.mmdb")), city.left(city.size() / 2));
    write(dir.filePath(QStringLiteral("empty.mmdb")), {});
    // A damaged database among good ones spoils the folder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("mixed"))));
    ASSERT_TRUE(QFile::copy(kCity, dir.filePath(QStringLiteral("mixed/GeoLite2-City.mmdb"))));
    write(dir.filePath(QStringLiteral("mixed/GeoLite2-ASN.mmdb")), city.left(100));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("none"))));

    struct Case {
        QString path;
        QString error;  // the line, or its start up to the reason
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing.mmdb")),
         QStringLiteral("Cannot open %1: no such file or folder")
             .arg(dir.filePath(QStringLiteral("missing.mmdb")))},
        {dir.filePath(QStringLiteral("random.mmdb")),
         QStringLiteral("Cannot open %1: ").arg(dir.filePath(QStringLiteral("random.mmdb")))},
        {dir.filePath(QStringLiteral("truncated.mmdb")),
         QStringLiteral("Cannot open %1: ").arg(dir.filePath(QStringLiteral("truncated.mmdb")))},
        {dir.filePath(QStringLiteral("empty.mmdb")),
         QStringLiteral("Cannot open %1: ").arg(dir.filePath(QStringLiteral("empty.mmdb")))},
        {dir.filePath(QStringLiteral("mixed")),
         QStringLiteral("Cannot open %1: ")
             .arg(dir.filePath(QStringLiteral("mixed/GeoLite2-ASN.mmdb")))},
        {dir.filePath(QStringLiteral("none")), QStringLiteral("No location database found in %1")
                                                   .arg(dir.filePath(QStringLiteral("none")))},
    };
    for (const Case& c : cases) {
        LoggedWarnings warnings;
        MaxMindLocationDatabase database({});
        ASSERT_EQ(database.open(kDatabases), QString());
        int changed = 0;
        QObject::connect(&database, &LocationDatabase::changed, [&changed] { ++changed; });
        const QString error = database.open(c.path);
        if (c.error.endsWith(QLatin1String(": "))) {
            EXPECT_TRUE(error.startsWith(c.error)) << qPrintable(error);
            EXPECT_GT(error.size(), c.error.size()) << "a reason follows";
        } else {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(database.error(), error);
        EXPECT_TRUE(database.files().isEmpty()) << qPrintable(c.path);
        EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), Location());
        EXPECT_EQ(changed, 1);
        // Opened again (a setting changed back and forth): not told again.
        database.open(c.path);
        EXPECT_EQ(LoggedWarnings::lines(), QStringList{error});
    }
}

// The city database is some 100 KiB: a lookup of it reads well past the 8 KiB it is cut to.
TEST(MaxMindLocationDatabaseTest, AFileReplacedWhileOpenIsUsedAtTheNextLookup) {
    const QByteArray newer = contents(kNewerCity);
    ASSERT_LT(newer.size(), contents(kCity).size()) << "the replacement truncates the file";
    struct Case {
        const char* how;
        void (*change)(const QString&, const QByteArray&);
        bool sameInode;
    };
    const Case cases[] = {{"rewritten in place", overwrite, true},
                          {"renamed over", replace, false}};
    for (const Case& c : cases) {
        for (const bool byFolder : {false, true}) {
            SCOPED_TRACE(std::string(c.how) + (byFolder ? ", opened by its folder" : ""));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("GeoLite2-City.mmdb"));
            ASSERT_TRUE(QFile::copy(kCity, path));
            LoggedWarnings warnings;
            MaxMindLocationDatabase database({});
            ASSERT_EQ(database.open(byFolder ? dir.path() : path), QString());
            EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), kLeedsCity);
            int changed = 0;
            QObject::connect(&database, &LocationDatabase::changed, [&changed] { ++changed; });

            const ino_t before = inode(path);
            c.change(path, newer);
            EXPECT_EQ(inode(path) == before, c.sameInode);
            EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), kYorkCity);
            EXPECT_EQ(database.locate(QStringLiteral("10.0.0.1")), Location())
                << "nothing of the old file is left";
            EXPECT_EQ(database.files(), QStringList{path});
            EXPECT_EQ(database.error(), QString());
            EXPECT_FALSE(database.reopenIfChanged());
            EXPECT_EQ(changed, 1) << "opened again once, not at every lookup";
            EXPECT_TRUE(LoggedWarnings::lines().isEmpty())
                << qPrintable(LoggedWarnings::lines().join('\n'));
        }
    }
}

TEST(MaxMindLocationDatabaseTest, AFileCutShortInPlaceIsNoDatabaseUntilItIsWholeAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("GeoLite2-City.mmdb"));
    ASSERT_TRUE(QFile::copy(kCity, path));
    ASSERT_TRUE(QFile::copy(kAsn, dir.filePath(QStringLiteral("GeoLite2-ASN.mmdb"))));
    const QByteArray city = contents(kCity);
    LoggedWarnings warnings;
    MaxMindLocationDatabase database({});
    ASSERT_EQ(database.open(dir.path()), QString());
    EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), kLeeds);
    EXPECT_FALSE(database.reopenIfChanged()) << "nothing changed";
    int changed = 0;
    QObject::connect(&database, &LocationDatabase::changed, [&changed] { ++changed; });

    // As cp of an 8 KiB file over it: the same inode, cut to the start of a database.
    const ino_t before = inode(path);
    overwrite(path, city.left(8192));
    ASSERT_EQ(inode(path), before);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), Location());
    }
    EXPECT_TRUE(database.files().isEmpty()) << "so the lookup services are asked in full";
    EXPECT_TRUE(database.error().startsWith(QStringLiteral("Cannot open %1: ").arg(path)))
        << qPrintable(database.error());
    EXPECT_EQ(LoggedWarnings::lines(), QStringList{database.error()}) << "told once";
    EXPECT_EQ(changed, 1);

    EXPECT_FALSE(database.reopenIfChanged()) << "not tried again while it stays as it is";
    EXPECT_EQ(changed, 1);

    // The whole file again (the copy finished, or the user put a good one there).
    overwrite(path, city);
    EXPECT_TRUE(database.reopenIfChanged());
    EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), kLeeds);
    EXPECT_EQ(database.error(), QString());
    EXPECT_EQ(database.files().size(), 2);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(LoggedWarnings::lines().size(), 1);
}

// Lookups while another thread keeps cutting the file short and writing it whole again, as a
// slow cp would: each lookup reads what is there or nothing, and the program lives.
TEST(MaxMindLocationDatabaseTest, LookupsWhileTheFileIsRewrittenOverAndOverNeverEndTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("GeoLite2-City.mmdb"));
    const QByteArray city = contents(kCity);
    write(path, city);
    MaxMindLocationDatabase database({});
    ASSERT_EQ(database.open(path), QString());

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                break;
            }
            // In pieces, so that lookups find it part written.
            for (qsizetype at = 0; at < city.size(); at += 16384) {
                file.write(city.constData() + at, std::min<qsizetype>(16384, city.size() - at));
                file.flush();
            }
        }
        done = true;
    });
    int found = 0;
    int lookups = 0;
    while (!done) {
        const Location location = database.locate(QStringLiteral("203.0.113.7"));
        EXPECT_TRUE(location == kLeedsCity || location == Location());
        found += location == kLeedsCity ? 1 : 0;
        ++lookups;
    }
    writer.join();
    EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), kLeedsCity) << "whole at the end";
    RecordProperty("lookups", lookups);
    RecordProperty("found", found);
}

TEST(MaxMindLocationDatabaseTest, TheUsualFoldersStartWithTheDataHomeAndAreSearchedByName) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QStringList folders = usualLocationDatabaseFolders();
    qputenv("XDG_DATA_HOME", saved);
    ASSERT_EQ(folders,
              (QStringList{home.filePath(QStringLiteral("tarnwick")),
                           QStringLiteral("/usr/share/GeoIP"), QStringLiteral("/var/lib/GeoIP")}));

    const QString tarnwick = home.filePath(QStringLiteral("tarnwick"));
    ASSERT_TRUE(QDir().mkpath(tarnwick));
    // Several db-ip months: the newest by name.
    const std::pair<const char*, QString> copies[] = {{"dbip-city-lite-2024-02.mmdb", kCity},
                                                      {"dbip-city-lite-2023-11.mmdb", kCity},
                                                      {"dbip-city-lite-2024-01.mmdb", kCity},
                                                      {"dbip-asn-lite-2024-02.mmdb", kAsn}};
    for (const auto& [name, source] : copies) {
        ASSERT_TRUE(QFile::copy(source, tarnwick + QLatin1Char('/') + QLatin1String(name)));
    }
    MaxMindLocationDatabase database(folders);
    ASSERT_EQ(database.open(QString()), QString());
    EXPECT_EQ(database.files(),
              (QStringList{tarnwick + QStringLiteral("/dbip-city-lite-2024-02.mmdb"),
                           tarnwick + QStringLiteral("/dbip-asn-lite-2024-02.mmdb")}));
    EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")), kLeeds);

    MaxMindLocationDatabase nothing({home.filePath(QStringLiteral("elsewhere"))});
    EXPECT_EQ(nothing.open(QString()), QStringLiteral("No location database found in %1")
                                           .arg(home.filePath(QStringLiteral("elsewhere"))));
}

TEST(MaxMindLocationDatabaseTest, EachKindComesFromTheFirstFolderAndTheBestNameInIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto folder = [&](const char* name, std::initializer_list<const char*> files) {
        QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(QDir().mkpath(path));
        for (const char* file : files) {
            write(path + QLatin1Char('/') + QLatin1String(file), "x");
        }
        return path;
    };
    const QString all =
        folder("all", {"GeoIP2-City.mmdb", "GeoLite2-City.mmdb", "dbip-city-lite-2024-01.mmdb",
                       "GeoLite2-Country.mmdb", "GeoLite2-ASN.mmdb", "GeoIP2-ISP.mmdb"});
    const QString lite = folder("lite", {"GeoLite2-City.mmdb", "dbip-city-lite-2024-01.mmdb",
                                         "dbip-asn-lite-2023-01.mmdb", "GeoLite2-ASN.mmdb"});
    const QString countries =
        folder("countries", {"dbip-country-lite-2024-03.mmdb", "dbip-country-lite-2023-12.mmdb",
                             "GeoLite2-Country.mmdb"});
    const QString asnOnly = folder("asn", {"dbip-asn-lite-2024-01.mmdb", "other.mmdb"});
    const QString unrelated = folder("unrelated", {"GeoLite2-City.mmdb.tar.gz", "city.mmdb"});

    struct Case {
        QStringList folders;
        QStringList expected;
    };
    const Case cases[] = {
        {{all}, {all + "/GeoIP2-City.mmdb", all + "/GeoIP2-ISP.mmdb"}},
        {{lite}, {lite + "/GeoLite2-City.mmdb", lite + "/GeoLite2-ASN.mmdb"}},
        // No city database anywhere: the country one.
        {{countries}, {countries + "/GeoLite2-Country.mmdb"}},
        {{asnOnly}, {asnOnly + "/dbip-asn-lite-2024-01.mmdb"}},
        {{unrelated}, {}},
        {{dir.filePath("missing")}, {}},
        // The first folder that has a kind gives it, whatever the later ones hold.
        {{asnOnly, lite}, {lite + "/GeoLite2-City.mmdb", asnOnly + "/dbip-asn-lite-2024-01.mmdb"}},
        {{lite, all}, {lite + "/GeoLite2-City.mmdb", lite + "/GeoLite2-ASN.mmdb"}},
        // A city database in a later folder beats a country one in an earlier.
        {{countries, lite}, {lite + "/GeoLite2-City.mmdb", lite + "/GeoLite2-ASN.mmdb"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locationDatabaseFiles(c.folders), c.expected) << qPrintable(c.folders.join(' '));
    }
}

}  // namespace
