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
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <iostream>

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

// CIE L* (0 black … 100 white) of an sRGB colour.
double lightness(QRgb rgb) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double y =
        0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
    return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
}

// How far the glyph reads from the panel it is drawn on: the mean difference in lightness
// between the panel and each of the glyph's pixels laid over it, weighted by the pixel's cover.
// A light glyph on a light panel scores near 0, a black one on white near 100.
double lightnessMargin(const QImage& icon, QRgb panel) {
    const QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    const double panelLightness = lightness(panel);
    double sum = 0;
    double cover = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const double a = qAlpha(pixel) / 255.0;
            if (a == 0) {
                continue;
            }
            const auto over = [&](int fg, int bg) {
                return static_cast<int>(std::lround(a * fg + (1 - a) * bg));
            };
            const QRgb shown =
                qRgb(over(qRed(pixel), qRed(panel)), over(qGreen(pixel), qGreen(panel)),
                     over(qBlue(pixel), qBlue(panel)));
            sum += a * std::abs(lightness(shown) - panelLightness);
            cover += a;
        }
    }
    return cover == 0 ? 0 : sum / cover;
}

// The status-area pictures read on light and on dark panels alike: at every size the glyph
// stands off both by a clear margin of lightness. Panels: xfce's and LXQt's light themes, and
// a dark one.
TEST(IconPictures, TheStatusAreaIconReadsOnLightAndDarkPanels) {
    constexpr double kMinimumMargin = 35;
    const struct {
        const char* name;
        QRgb colour;
    } panels[] = {{"white", qRgb(0xff, 0xff, 0xff)},
                  {"light grey", qRgb(0xf6, 0xf5, 0xf4)},
                  {"dark grey", qRgb(0x30, 0x30, 0x30)},
                  {"black", qRgb(0x00, 0x00, 0x00)}};
    for (const int size : kIconPixmapSizes) {
        const QImage built =
            readPng(resources() + iconFileName(QStringLiteral("Icon"), size, true));
        ASSERT_FALSE(built.isNull()) << size;
        for (const auto& panel : panels) {
            const double margin = lightnessMargin(built, panel.colour);
            std::cout << "icon " << size << " px on " << panel.name << ": margin " << margin
                      << "\n";
            EXPECT_GE(margin, kMinimumMargin) << size << " px on " << panel.name;
        }
    }
    // The measure itself tells a pale glyph from one that reads.
    QImage pale(22, 22, QImage::Format_ARGB32);
    pale.fill(qRgb(0xee, 0xee, 0xee));
    EXPECT_LT(lightnessMargin(pale, qRgb(0xff, 0xff, 0xff)), 10);
    EXPECT_GT(lightnessMargin(pale, qRgb(0x30, 0x30, 0x30)), 60);
}

QString sourceFile(const char* name) {
    return QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/resources/") + QLatin1String(name);
}

QImage drawn(const QString& svg, int size) {
    return drawPlainLook(QIcon(svg), size).convertToFormat(QImage::Format_ARGB32);
}

// Of the pixels either picture covers, the share both cover: 1 for the same shape.
double sameShape(const QImage& a, const QImage& b) {
    int both = 0;
    int either = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) >= 128;
            const bool inB = qAlpha(b.pixel(x, y)) >= 128;
            both += inA && inB;
            either += inA || inB;
        }
    }
    return either == 0 ? 0 : static_cast<double>(both) / either;
}

// The symbolic icon is the glyph in one colour, of filled shapes only (GTK and GNOME Shell
// recolour the fills of a -symbolic icon), in the class Plasma recolours.
TEST(IconPictures, TheSymbolicIconIsTheGlyphInOneColourThatHostsRecolour) {
    QFile file(sourceFile("tarnwick-symbolic.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains(R"(<style id="current-color-scheme")"));
    EXPECT_TRUE(text.contains(".ColorScheme-Text"));
    EXPECT_TRUE(text.contains(R"(class="ColorScheme-Text")"));
    EXPECT_TRUE(text.contains("fill:currentColor"));
    EXPECT_FALSE(text.contains("stroke"));
    for (const int size : {16, 22, 48}) {
        SCOPED_TRACE(size);
        const QImage symbolic = drawn(sourceFile("tarnwick-symbolic.svg"), size);
        const Coverage c = coverage(symbolic);
        EXPECT_TRUE(c.anyClear);
        EXPECT_TRUE(c.anyOpaque);
        QSet<QRgb> colours;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (qAlpha(symbolic.pixel(x, y)) == 255) {
                    colours.insert(symbolic.pixel(x, y));
                }
            }
        }
        EXPECT_EQ(colours.size(), 1);
        EXPECT_GE(sameShape(symbolic, drawn(sourceFile("Icon.svg"), size)), 0.8);
    }
}

// The scalable status-area icon is the pictures' look at any size a host scales to (waybar's
// tray draws 18 px): the same shape, and it reads on light and dark panels as they do.
TEST(IconPictures, TheScalableIconReadsAtSizesThatAreNotShipped) {
    for (const int size : {18, 22, 28, 48}) {
        SCOPED_TRACE(size);
        const QImage scalable = drawn(sourceFile("tarnwick.svg"), size);
        for (const QRgb panel : {qRgb(0xf6, 0xf5, 0xf4), qRgb(0x30, 0x30, 0x30)}) {
            EXPECT_GE(lightnessMargin(scalable, panel), 35) << qRed(panel);
        }
        if (size == 22 || size == 48) {
            const QImage built =
                readPng(resources() + iconFileName(QStringLiteral("Icon"), size, true));
            EXPECT_GE(sameShape(scalable, built), 0.8);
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
