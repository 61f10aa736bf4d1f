// SPDX-License-Identifier: GPL-3.0-or-later
// The icon's pictures that the build draws into the bundle, the bundle's lookup of them, and the
// XEmbed tray, which loads them only while it is in use.
#include "platform/linux/icons/IconFileNames.h"
#include "platform/linux/icons/IconLooks.h"
#include "platform/linux/sni/IconPixmaps.h"
#include "platform/linux/system/PlistBundle.h"
#include "platform/linux/tray/TrayStatusItem.h"
#include "tests/integration/sni/SniTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>

namespace {

QString builtBundle() {
    return snitest::buildDir() + QStringLiteral("/Tarnwick.app");
}

QString resources() {
    return builtBundle() + QStringLiteral("/Contents/Resources/");
}

struct Coverage {
    bool anyClear = false;
    bool anyOpaque = false;
    bool anyLight = false;
    bool anyDark = false;
};

Coverage coverage(const QImage& image) {
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = QColor::fromRgba(image.pixel(x, y));
            c.anyClear = c.anyClear || colour.alpha() == 0;
            c.anyOpaque = c.anyOpaque || colour.alpha() == 255;
            c.anyLight = c.anyLight || (colour.alpha() == 255 && colour.lightness() > 200);
            c.anyDark = c.anyDark || (colour.alpha() == 255 && colour.lightness() < 60);
        }
    }
    return c;
}

// Every size in both looks, exactly as the drawing code draws the SVG now: a change to the
// drawing or to the SVG that the build did not pick up fails here.
TEST(IconPictures, EverySizeInBothLooksIsTheDrawingOfTheSvg) {
    const QIcon svg(QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/resources/Icon.svg"));
    for (const int size : kIconPixmapSizes) {
        for (const bool asTemplate : {false, true}) {
            const QString file = iconFileName(QStringLiteral("Icon"), size, asTemplate);
            SCOPED_TRACE(file.toStdString());
            const QImage built = readPng(resources() + file);
            ASSERT_FALSE(built.isNull());
            EXPECT_EQ(built.size(), QSize(size, size));
            const QImage drawn =
                (asTemplate ? drawTemplateLook(svg, size) : drawPlainLook(svg, size))
                    .convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(built, drawn);
            // A shape on a clear ground; the template is light with a dark rim.
            const Coverage c = coverage(built);
            EXPECT_TRUE(c.anyClear);
            EXPECT_TRUE(c.anyOpaque);
            if (asTemplate) {
                EXPECT_TRUE(c.anyLight);
                EXPECT_TRUE(c.anyDark);
            }
        }
    }
    const QImage blank = readPng(resources() + kBlankIconFile);
    ASSERT_FALSE(blank.isNull());
    EXPECT_EQ(blank.size(), QSize(kBlankIconSize, kBlankIconSize));
    EXPECT_FALSE(coverage(blank).anyOpaque);
    for (int y = 0; y < blank.height(); ++y) {
        for (int x = 0; x < blank.width(); ++x) {
            ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0);
        }
    }
}

TEST(IconPictures, TheBundleNamesEachSizeOfTheLookInUse) {
    BundleImage image = PlistBundle(builtBundle()).imageNamed(QStringLiteral("Icon"));
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(image.isTemplate());
    QList<int> sizes(std::begin(kIconPixmapSizes), std::end(kIconPixmapSizes));
    EXPECT_EQ(image.files().keys(), sizes);
    EXPECT_EQ(image.files().value(16), resources() + QStringLiteral("Icon-16.png"));
    image.setTemplate(true);
    EXPECT_EQ(image.files().keys(), sizes);
    EXPECT_EQ(image.files().value(48), resources() + QStringLiteral("Icon-template-48.png"));

    EXPECT_TRUE(PlistBundle(builtBundle()).imageNamed(QStringLiteral("Missing")).isNull());
    EXPECT_TRUE(PlistBundle(QStringLiteral("/nonexistent/Tarnwick.app"))
                    .imageNamed(QStringLiteral("Icon"))
                    .isNull());
}

// A bundle with a damaged picture: that size is left out, the others are shown.
TEST(IconPictures, APictureThatCannotBeReadIsLeftOut) {
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    const QString dir = bundle.path() + QStringLiteral("/Contents/Resources/");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile garbage(dir + QStringLiteral("Icon-template-16.png"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x89PNG\r\n\x1a\n not really");
    garbage.close();
    ASSERT_TRUE(QFile::copy(resources() + QStringLiteral("Icon-22.png"),
                            dir + QStringLiteral("Icon-template-22.png")));
    // A picture of another format under a PNG's name is not read either.
    QFile svg(dir + QStringLiteral("Icon-template-24.png"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"/>");
    svg.close();

    BundleImage image = PlistBundle(bundle.path()).imageNamed(QStringLiteral("Icon"));
    image.setTemplate(true);
    ASSERT_EQ(image.files().size(), 3);
    const IconPixmapList pixmaps = iconPixmaps(image.files());
    ASSERT_EQ(pixmaps.size(), 1);
    EXPECT_EQ(pixmaps.constFirst().width, 22);
    EXPECT_TRUE(readPng(dir + QStringLiteral("absent.png")).isNull());
}

// The tray's icon is made from the pictures only while the tray is in use.
TEST(IconPictures, TheTrayLoadsThePicturesOnlyWhileInUse) {
    BundleImage image = PlistBundle(builtBundle()).imageNamed(QStringLiteral("Icon"));
    image.setTemplate(true);
    TrayStatusItem tray;
    tray.setActive(false);
    tray.setImage(image);
    EXPECT_TRUE(tray.trayIcon().icon().isNull());
    tray.setActive(true);
    const QIcon icon = tray.trayIcon().icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), static_cast<qsizetype>(std::size(kIconPixmapSizes)));
    EXPECT_EQ(icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32),
              readPng(image.files().value(48)));
    // "No image" keeps the icon: a tray cannot show the address instead.
    tray.setImage(BundleImage());
    EXPECT_FALSE(tray.trayIcon().icon().isNull());
}

// A tray has no attention state: the icon itself is swapped while the item needs attention.
TEST(IconPictures, TheTraySwapsToTheAttentionIconAndBack) {
    BundleImage image = PlistBundle(builtBundle()).imageNamed(QStringLiteral("Icon"));
    image.setTemplate(true);
    const BundleImage attention =
        PlistBundle(builtBundle()).imageNamed(QStringLiteral("AttentionIcon"));
    ASSERT_FALSE(attention.isNull()) << "the build draws the attention icon";
    const auto shown48 = [](TrayStatusItem& tray) {
        return tray.trayIcon().icon().pixmap(48, 48).toImage().convertToFormat(
            QImage::Format_ARGB32);
    };
    TrayStatusItem tray;
    tray.setImage(image);
    tray.setAttentionImage(attention);
    EXPECT_EQ(shown48(tray), readPng(image.files().value(48)));
    tray.setNeedsAttention(true);
    EXPECT_EQ(shown48(tray), readPng(attention.files().value(48)));
    EXPECT_NE(readPng(attention.files().value(48)), readPng(image.files().value(48)));
    // A new icon meanwhile (the panel text turned off) waits until the attention ends.
    tray.setImage(image);
    EXPECT_EQ(shown48(tray), readPng(attention.files().value(48)));
    tray.setNeedsAttention(false);
    EXPECT_EQ(shown48(tray), readPng(image.files().value(48)));
}

}  // namespace
