// SPDX-License-Identifier: GPL-3.0-or-later
// The location databases on real files: the small city and ASN databases written at build time
// (tests/support/make_location_databases.pl), damaged copies of them, and the search for the
// usual file names.
#include "platform/linux/geo/LocationDatabaseFiles.h"
#include "platform/linux/geo/MaxMindLocationDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

const QString kDatabases = QStringLiteral(TARNWICK_TEST_LOCATION_DATABASES);
const QString kCity = kDatabases + QStringLiteral("/GeoLite2-City.mmdb");
const QString kAsn = kDatabases + QStringLiteral("/GeoLite2-ASN.mmdb");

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

const Location kLeeds{QStringLiteral("Example Networks"), QStringLiteral("Leeds"),
                      QStringLiteral("United Kingdom")};
const Location kBerlin{QStringLiteral("Example Networks"), QStringLiteral("Berlin"),
                       QStringLiteral("Germany")};
const Location kFrance{std::nullopt, std::nullopt, QStringLiteral("France")};
// The record of texts far too long to show, cut at a character: the city's 255th code unit
// would be the first half of an emoji.
const Location kLongTexts{
    QStringLiteral("Example Networks ").repeated(15).trimmed() + QStringLiteral("…"),
    QString(254, QLatin1Char('x')) + QStringLiteral("…"),
    QString(255, QChar(0xDC)) + QStringLiteral("…")};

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
    EXPECT_EQ(database.locate(QStringLiteral("203.0.113.7")),
              (Location{std::nullopt, QStringLiteral("Leeds"), QStringLiteral("United Kingdom")}));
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
