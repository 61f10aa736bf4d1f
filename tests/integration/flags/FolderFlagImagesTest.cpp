// SPDX-License-Identifier: GPL-3.0-or-later
// Flags read from folders laid out as Debian's iso-flags-png-320x240 package lays its out.
#include "platform/linux/flags/FolderFlagImages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class FolderFlagImagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString folder(const QString& name) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    static void writeFlag(const QString& path, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
    }
    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir_;
};

TEST_F(FolderFlagImagesTest, ReadsTheLowerCaseFileScaledToAMenuIcon) {
    const QString flags = folder(QStringLiteral("flags"));
    writeFlag(flags + QStringLiteral("/gb.png"), {320, 240}, Qt::blue);
    FolderFlagImages images({flags});
    const QImage flag = images.flag(QStringLiteral("GB"));
    ASSERT_FALSE(flag.isNull());
    EXPECT_EQ(flag.size(), FlagImages::kMaxSize);
    EXPECT_EQ(flag.pixelColor(flag.width() / 2, flag.height() / 2), QColor(Qt::blue));

    // A wide flag keeps its shape inside the size; a small one is not blown up past it.
    writeFlag(flags + QStringLiteral("/qa.png"), {400, 100}, Qt::red);
    EXPECT_EQ(images.flag(QStringLiteral("QA")).size(), QSize(32, 8));
}

TEST_F(FolderFlagImagesTest, NothingWhereNoFlagIsOrItIsNoPng) {
    const QString flags = folder(QStringLiteral("flags"));
    writeBytes(flags + QStringLiteral("/fr.png"), "not a picture");
    // A picture of another kind under a .png name is not read as one.
    QImage bmp(320, 240, QImage::Format_RGB32);
    bmp.fill(Qt::green);
    ASSERT_TRUE(bmp.save(flags + QStringLiteral("/de.png"), "BMP"));
    // A PNG far larger than any flag is not decoded.
    writeFlag(flags + QStringLiteral("/it.png"), {5000, 10}, Qt::green);
    writeFlag(flags + QStringLiteral("/gb.png"), {320, 240}, Qt::blue);
    FolderFlagImages images({flags, dir_.filePath(QStringLiteral("missing"))});
    for (const char* code : {"FR", "DE", "IT", "SE", "gb", "G", "GBR", "../gb", ""}) {
        EXPECT_TRUE(images.flag(QString::fromLatin1(code)).isNull()) << code;
    }
    EXPECT_TRUE(FolderFlagImages({}).flag(QStringLiteral("GB")).isNull());
}

TEST_F(FolderFlagImagesTest, TheFirstFolderWithTheFlagGivesItAndAFlagInstalledLaterIsSeen) {
    const QString first = folder(QStringLiteral("first"));
    const QString second = folder(QStringLiteral("second"));
    writeFlag(second + QStringLiteral("/gb.png"), {320, 240}, Qt::blue);
    FolderFlagImages images({first, second});
    EXPECT_EQ(images.flag(QStringLiteral("GB")).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(images.flag(QStringLiteral("SE")).isNull());
    writeFlag(first + QStringLiteral("/se.png"), {320, 240}, Qt::yellow);
    EXPECT_EQ(images.flag(QStringLiteral("SE")).pixelColor(0, 0), QColor(Qt::yellow));
}

// As the package is found wherever the session's data folders are, the user's own first.
TEST_F(FolderFlagImagesTest, TheUsualFoldersAreThePackagesUnderEachDataFolder) {
    const QString home = folder(QStringLiteral("home"));
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    qputenv("XDG_DATA_HOME", home.toUtf8());
    qputenv("XDG_DATA_DIRS", (a + QLatin1Char(':') + b).toUtf8());
    EXPECT_EQ(usualFlagFolders(), (QStringList{home + QStringLiteral("/iso-flags-png-320x240"),
                                               a + QStringLiteral("/iso-flags-png-320x240"),
                                               b + QStringLiteral("/iso-flags-png-320x240")}));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    EXPECT_TRUE(usualFlagFolders().contains(QStringLiteral("/usr/share/iso-flags-png-320x240")))
        << "the package's own place by default";
}

}  // namespace
