// SPDX-License-Identifier: GPL-3.0-or-later
// Real status-area hosts from Debian open the program's menu and a chosen address line lands on
// the clipboard: the xfce indicator plugin (libdbusmenu: group methods only) and lxqt-panel
// (AboutToShow and Event).
#include "platform/linux/sni/IconPixmaps.h"
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>
#include <iostream>

namespace {

using e2e::DesktopHarness;

int visibleWindowCount() {
    const testsupport::CommandResult result = testsupport::runCommand(
        QStringLiteral("xdotool"), {"search", "--onlyvisible", "--classname", "."});
    return static_cast<int>(result.output.trimmed().split('\n').size());
}

class HostFamiliesTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(harness_.enterNetwork(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startBus(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startDisplay(&why, QStringLiteral("640x400x24"))) << why.toStdString();
        registerSniTypes();
        host_ = std::make_unique<snitest::HostConnection>();
        // Which menu calls reach the program, as the host makes them.
        harness_.start(QStringLiteral("monitor"), QStringLiteral("dbus-monitor"),
                       {"--session", "interface='com.canonical.dbusmenu'"});
    }

    bool hostCalled(const char* member) const {
        return harness_.log(QStringLiteral("monitor"))
            .contains(QStringLiteral("member=") + QLatin1String(member));
    }

    // Clicks at the first of the points that opens the menu; true once the host has asked the
    // program to open it and the menu's window is up.
    bool openMenu(const char* button, const QList<int>& xs) {
        for (const int x : xs) {
            const int windows = visibleWindowCount();
            testsupport::runCommand(QStringLiteral("xdotool"),
                                    {"mousemove", QString::number(x), "16", "click", button});
            if (testsupport::waitUntil(
                    [&] {
                        return (hostCalled("AboutToShow") || hostCalled("opened")) &&
                               visibleWindowCount() > windows;
                    },
                    std::chrono::seconds(3))) {
                return true;
            }
        }
        return false;
    }

    // The first line that can be chosen is the local address; choose it with the keyboard.
    // True once the address is on the clipboard.
    bool chooseFirstLine() {
        // Opening looks the external address up again and may rebuild a section; the host then
        // re-reads and redraws the open menu, and keys pressed meanwhile are lost. Wait until the
        // menu traffic has been quiet for a moment, as a person's hand would.
        qsizetype seen = -1;
        QDeadlineTimer quietSince;
        testsupport::waitUntil([&] {
            const qsizetype now = harness_.log(QStringLiteral("monitor")).size();
            if (now != seen) {
                seen = now;
                quietSince = QDeadlineTimer(std::chrono::milliseconds(400));
            }
            return quietSince.hasExpired();
        });
        testsupport::runCommand(QStringLiteral("xdotool"), {"key", "Down"});
        testsupport::runCommand(QStringLiteral("xdotool"), {"key", "Return"});
        const QString address = QString::fromLatin1(DesktopHarness::kLocalAddress);
        return testsupport::waitUntil([&] { return e2e::clipboard() == address; },
                                      std::chrono::seconds(3));
    }

    // Opens the menu and chooses the address line. Under Xvfb without a window manager a popup
    // sometimes takes its keyboard grab after the synthetic keys arrived (the host then closes
    // the menu unused): such an opening is tried again, at most three times in all.
    void openChooseAndExpectCopied(const char* button, const QList<int>& xs) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(openMenu(button, xs));
            if (chooseFirstLine()) {
                return;
            }
            testsupport::runCommand(QStringLiteral("xdotool"), {"key", "Escape"});
        }
        ADD_FAILURE() << "clipboard: " << e2e::clipboard().toStdString() << "\nmenu calls:\n"
                      << harness_.log(QStringLiteral("monitor")).right(3000).toStdString();
    }

    // xfce4-panel with its indicator plugin, fed by the Ayatana indicator service (the
    // StatusNotifierWatcher), and the program in it.
    void startXfcePanelAndProgram(QProcess*& program, QString& item) {
        harness_.start(QStringLiteral("indicator-service"),
                       QStringLiteral("/usr/libexec/ayatana-indicator-application/"
                                      "ayatana-indicator-application-service"));
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return host_->hasOwner(snitest::kWatcherService); }));
        program = harness_.startTarnwick();
        item = e2e::waitForRegisteredItem(*host_, *program);
        ASSERT_FALSE(item.isEmpty()) << harness_.log("tarnwick").toStdString();

        // One top panel holding the indicator plugin.
        ASSERT_TRUE(e2e::writeFile(
            harness_.path("home/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
            e2e::xfcePanelConfiguration("indicator", 32)));
        harness_.start(QStringLiteral("xfconfd"),
                       QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return host_->hasOwner(QStringLiteral("org.xfce.Xfconf")); }));
        harness_.start(QStringLiteral("xfce4-panel"), QStringLiteral("xfce4-panel"),
                       {"--disable-wm-check"});
        // The plugin reads the menu once it has built the item's button.
        ASSERT_TRUE(testsupport::waitUntil([&] { return hostCalled("GetGroupProperties"); },
                                           std::chrono::seconds(30)))
            << harness_.log("xfce4-panel").toStdString();
    }

    // Address mode from the start, with a lookup that answers.
    void startInAddressMode(e2e::LookupDouble& lookup) {
        QString why;
        ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
        lookup.setReply(R"({"ip":"203.0.113.7","organisation":"Example Networks"})");
        ASSERT_TRUE(e2e::writeFile(harness_.path("home/.config/tarnwick/tarnwick.conf"),
                                   "[General]\nshowIpAddress=true\n"));
    }

    QVariant itemProperty(const QString& item, const char* name) {
        return host_->property(item, QStringLiteral("/StatusNotifierItem"), snitest::kItemInterface,
                               QString::fromLatin1(name));
    }
    IconPixmapList iconPixmaps(const QString& item) {
        IconPixmapList pixmaps;
        itemProperty(item, "IconPixmap").value<QDBusArgument>() >> pixmaps;
        return pixmaps;
    }

    // The screen as the user sees it, kept beside the test's files and, if
    // TARNWICK_SCREENSHOT_DIR names a folder, there too.
    void screenshot(const QString& name) {
        const QString path = harness_.path(name + QStringLiteral(".png"));
        testsupport::runCommand(QStringLiteral("import"),
                                {"-display", harness_.display(), "-window", "root", path});
        const QString keep = qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR");
        if (!keep.isEmpty()) {
            QFile::remove(keep + u'/' + name + QStringLiteral(".png"));
            QFile::copy(path, keep + u'/' + name + QStringLiteral(".png"));
        }
    }

    // The leftmost column of the top panel's strip (32 px high) with a pixel that stands off the
    // panel's own colour (taken at its top left corner); -1 when none does.
    int firstInkColumn(const QString& name) {
        const QImage shot(harness_.path(name + QStringLiteral(".png")));
        if (shot.isNull()) {
            return -1;
        }
        const int panel = QColor(shot.pixel(1, 1)).lightness();
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < 32; ++y) {
                if (std::abs(QColor(shot.pixel(x, y)).lightness() - panel) > 100) {
                    return x;
                }
            }
        }
        return -1;
    }

    // How the item's icon stands off the top panel on a screenshot: the panel's colour at its top
    // left corner, and of the pixels in the strip's first 48 columns that differ from it (the
    // icon's), the mean lightness (0…255) and its mean distance from the panel's.
    struct IconContrast {
        int panel = -1;
        double glyph = -1;
        double margin = -1;
        int pixels = 0;
    };
    IconContrast iconContrast(const QString& name) {
        const QImage shot(harness_.path(name + QStringLiteral(".png")));
        IconContrast c;
        if (shot.isNull()) {
            return c;
        }
        const QColor panel(shot.pixel(1, 1));
        c.panel = panel.lightness();
        double sum = 0;
        double distance = 0;
        for (int x = 0; x < 48; ++x) {
            for (int y = 0; y < 32; ++y) {
                const QColor pixel(shot.pixel(x, y));
                if (std::abs(pixel.red() - panel.red()) + std::abs(pixel.green() - panel.green()) +
                        std::abs(pixel.blue() - panel.blue()) >
                    24) {
                    ++c.pixels;
                    sum += pixel.lightness();
                    distance += std::abs(pixel.lightness() - c.panel);
                }
            }
        }
        if (c.pixels > 0) {
            c.glyph = sum / c.pixels;
            c.margin = distance / c.pixels;
        }
        return c;
    }

    // The icon mode on xfce's panel in a GTK theme (GTK_THEME): a screenshot by that name, and
    // how the icon stands off the panel.
    IconContrast xfceIconIn(const char* theme, const QString& name) {
        qputenv("GTK_THEME", theme);
        QProcess* program = nullptr;
        QString item;
        startXfcePanelAndProgram(program, item);
        qunsetenv("GTK_THEME");
        if (!program) {
            return {};
        }
        testsupport::serveEventsFor(std::chrono::milliseconds(1000));
        screenshot(name);
        iconName_ = itemProperty(item, "IconName").toString();
        return iconContrast(name);
    }

    // lxqt-panel with its status notifier plugin, and the program in it.
    void startLxqtPanelAndProgram(QProcess*& program, QString& item) {
        // Its menus are translucent windows: without a compositor nothing would be drawn.
        harness_.start(QStringLiteral("xcompmgr"), QStringLiteral("xcompmgr"));
        QByteArray panel =
            "[General]\n__userfile__=true\npanels=panel1\n\n"
            "[panel1]\nposition=Top\npanelSize=32\niconSize=22\nalignment=-1\nwidth=100\n"
            "width-percent=true\nopacity=100\nplugins=statusnotifier\n\n"
            "[statusnotifier]\ntype=statusnotifier\n";
        ASSERT_TRUE(e2e::writeFile(harness_.path("home/.config/lxqt/panel.conf"), panel));
        ASSERT_TRUE(e2e::writeFile(harness_.path("home/.config/lxqt/lxqt.conf"),
                                   "[General]\nicon_theme=Adwaita\ntheme=frost\n"));
        qputenv("QT_STYLE_OVERRIDE", "Fusion");
        harness_.start(QStringLiteral("lxqt-panel"), QStringLiteral("lxqt-panel"));
        // The panel's plugin brings its own watcher.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return host_->hasOwner(snitest::kWatcherService); }, std::chrono::seconds(30)))
            << harness_.log("lxqt-panel").toStdString();
        program = harness_.startTarnwick();
        item = e2e::waitForRegisteredItem(*host_, *program);
        ASSERT_FALSE(item.isEmpty()) << harness_.log("tarnwick").toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return hostCalled("GetLayout"); },
                                           std::chrono::seconds(30)))
            << harness_.log("lxqt-panel").toStdString();
    }

    DesktopHarness harness_;
    std::unique_ptr<snitest::HostConnection> host_;
    QString iconName_;
};

TEST_F(HostFamiliesTest, XfceIndicatorOpensTheMenuAndAClickCopies) {
    QProcess* program = nullptr;
    QString item;
    ASSERT_NO_FATAL_FAILURE(startXfcePanelAndProgram(program, item));
    openChooseAndExpectCopied("1", {16, 8, 28, 40, 60});
    EXPECT_TRUE(hostCalled("AboutToShowGroup"));
    EXPECT_TRUE(hostCalled("EventGroup"));
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(HostFamiliesTest, LxqtPanelOpensTheMenuAndAClickCopies) {
    QProcess* program = nullptr;
    QString item;
    ASSERT_NO_FATAL_FAILURE(startLxqtPanelAndProgram(program, item));
    openChooseAndExpectCopied("3", {14, 8, 24, 36});
    EXPECT_TRUE(hostCalled("Event"));
    EXPECT_EQ(program->state(), QProcess::Running);
}

// lxqt-panel's left click asks the program to open its menu (Activate) instead of opening the
// exported one: the program pops its own up, and the first click in it, on the address line,
// copies the address.
TEST_F(HostFamiliesTest, LxqtPanelsLeftClickPopsTheOwnMenuUpAndTheFirstClickCopies) {
    QProcess* program = nullptr;
    QString item;
    ASSERT_NO_FATAL_FAILURE(startLxqtPanelAndProgram(program, item));
    harness_.start(QStringLiteral("item-monitor"), QStringLiteral("dbus-monitor"),
                   {"--session", "interface='org.kde.StatusNotifierItem'"});
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return harness_.log(QStringLiteral("item-monitor")).contains("NameAcquired"); }));
    const QString address = QString::fromLatin1(DesktopHarness::kLocalAddress);
    const int index = e2e::drawnLineIndex(host_->layout(item), address);
    ASSERT_GE(index, 0);
    const qsizetype drawn =
        e2e::drawnLineIndex(host_->layout(item), QStringLiteral("Quit Tarnwick")) + 1;

    std::optional<QRect> menu;
    QList<QRect> lines;
    const auto popped = [&] {
        if (!harness_.log(QStringLiteral("item-monitor")).contains("member=Activate")) {
            return false;
        }
        menu = e2e::visibleWindowOfClass(QStringLiteral("tarnwick"));
        lines = menu ? e2e::drawnMenuLines(*menu) : QList<QRect>();
        // Drawn whole: every line up to the last one, Quit.
        return lines.size() == drawn;
    };
    bool opened = false;
    for (const int x : {14, 8, 24, 36}) {
        testsupport::runCommand(QStringLiteral("xdotool"),
                                {"mousemove", QString::number(x), "16", "click", "1"});
        if (testsupport::waitUntil(popped, std::chrono::seconds(3))) {
            opened = true;
            break;
        }
    }
    ASSERT_TRUE(opened) << "item calls:\n"
                        << harness_.log(QStringLiteral("item-monitor")).toStdString();
    const QPoint at(lines.at(index).left() + 30, lines.at(index).center().y());
    testsupport::runCommand(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()),
                                                        QString::number(at.y()), "click", "1"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return e2e::clipboard() == address; },
                                       std::chrono::seconds(10)))
        << "clipboard: " << e2e::clipboard().toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
}

// The lookup that an opening starts answers while the host's menu is open, with an address
// that changed: the line is relabelled in place and the host keeps its menu open and usable.
TEST_F(HostFamiliesTest, LxqtPanelKeepsItsMenuOpenWhileALookupAnswers) {
    e2e::LookupDouble lookup(harness_);
    QString why;
    ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
    lookup.setReply(R"({"ip":"203.0.113.7","organisation":"Example Networks"})");
    QProcess* program = nullptr;
    QString item;
    ASSERT_NO_FATAL_FAILURE(startLxqtPanelAndProgram(program, item));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return e2e::findLine(host_->layout(item), QStringLiteral("203.0.113.7")).found; },
        std::chrono::seconds(30)))
        << harness_.log("tarnwick").toStdString();

    lookup.setReply(R"({"ip":"198.51.100.4","organisation":"Example Networks"})");
    lookup.setDelay(1);
    const int answered = lookup.answered();
    const int closedWindows = visibleWindowCount();
    ASSERT_TRUE(openMenu("3", {14, 8, 24, 36}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lookup.answered() > answered; }))
        << "the opening looked nothing up";
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return e2e::findLine(host_->layout(item), QStringLiteral("198.51.100.4")).found; }));
    // The host had closed its menu some 100 ms after such an answer: give it far longer.
    testsupport::serveEventsFor(std::chrono::milliseconds(1500));
    EXPECT_GT(visibleWindowCount(), closedWindows) << "the host closed its menu";
    EXPECT_TRUE(chooseFirstLine()) << "clipboard: " << e2e::clipboard().toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
}

// Address mode where the host draws labels (the xfce indicator plugin, through the Ayatana
// service): the label is the address and the icon is gone, as before.
TEST_F(HostFamiliesTest, XfceIndicatorShowsTheAddressInsteadOfTheIcon) {
    e2e::LookupDouble lookup(harness_);
    ASSERT_NO_FATAL_FAILURE(startInAddressMode(lookup));
    QProcess* program = nullptr;
    QString item;
    ASSERT_NO_FATAL_FAILURE(startXfcePanelAndProgram(program, item));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return itemProperty(item, "XAyatanaLabel").toString() == "203.0.113.7"; },
        std::chrono::seconds(30)))
        << harness_.log("tarnwick").toStdString();
    EXPECT_TRUE(iconPixmaps(item).isEmpty());
    EXPECT_EQ(itemProperty(item, "Title").toString(), "Tarnwick");
    testsupport::serveEventsFor(std::chrono::milliseconds(1000));
    screenshot(QStringLiteral("address-mode-xfce"));
    // No blank before the text beyond the plugin's own: xfce4-indicator-plugin 2.4 keeps an
    // icon's place (22 px and 2 of spacing) beside a label whenever the entry's image is not
    // empty, and the Ayatana service always gives it one (a transparent picture here, a broken
    // one for no name). The guide is the label itself, so the text is not centred in the width
    // of a longer address: it began at 44 px with "255.255.255.255" as the guide.
    const int textStart = firstInkColumn(QStringLiteral("address-mode-xfce"));
    EXPECT_GT(textStart, 0);
    EXPECT_LE(textStart, 4 + 22 + 2 + 4) << "a blank before the text";
    EXPECT_EQ(program->state(), QProcess::Running);
}

// Address mode where the host draws no labels (lxqt-panel): the icon stays, so the item can
// still be seen and opened, and the address is the item's title and its tooltip's title.
TEST_F(HostFamiliesTest, LxqtPanelKeepsTheIconInAddressMode) {
    e2e::LookupDouble lookup(harness_);
    ASSERT_NO_FATAL_FAILURE(startInAddressMode(lookup));
    QProcess* program = nullptr;
    QString item;
    ASSERT_NO_FATAL_FAILURE(startLxqtPanelAndProgram(program, item));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return itemProperty(item, "Title").toString() == "203.0.113.7"; },
        std::chrono::seconds(30)))
        << harness_.log("tarnwick").toStdString();
    const IconPixmapList pixmaps = iconPixmaps(item);
    ASSERT_FALSE(pixmaps.isEmpty());
    bool opaque = false;
    const QImage image = fromIconPixmap(pixmaps.constLast());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque = opaque || qAlpha(image.pixel(x, y)) != 0;
        }
    }
    EXPECT_TRUE(opaque) << "the icon is transparent";
    SniToolTip toolTip;
    itemProperty(item, "ToolTip").value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.title, "203.0.113.7");
    testsupport::serveEventsFor(std::chrono::milliseconds(1000));
    screenshot(QStringLiteral("address-mode-lxqt"));
    // The item is there to be opened.
    openChooseAndExpectCopied("3", {14, 8, 24, 36});
    EXPECT_EQ(program->state(), QProcess::Running);
}

// The bundle's pictures (no theme icon installed) on xfce's panel in a light and in a dark GTK
// theme: the icon's pixels stand off the panel by a margin of lightness on both.
class XfceIconContrastTest : public HostFamiliesTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(XfceIconContrastTest, TheIconReadsOnThePanel) {
    const bool dark = QByteArray(GetParam()).endsWith(":dark");
    const IconContrast c = xfceIconIn(
        GetParam(), dark ? QStringLiteral("icon-dark-panel") : QStringLiteral("icon-light-panel"));
    std::cout << GetParam() << ": panel " << c.panel << ", icon " << c.glyph << ", margin "
              << c.margin << " over " << c.pixels << " pixels\n";
    EXPECT_TRUE(iconName_.endsWith(QLatin1String("/Icon-template-48.png")))
        << iconName_.toStdString();
    EXPECT_GT(c.pixels, 40) << "no icon drawn";
    EXPECT_GE(c.margin, 80);
}

// With the symbolic icon installed (in the user's hicolor folder) the item names it, and the
// plugin (GTK) draws it in the panel's text colour: light on the dark panel, dark on the light
// one. Drawn as the SVG has it (#232629), it would vanish on the dark panel.
TEST_P(XfceIconContrastTest, TheSymbolicIconTakesThePanelsTextColour) {
    QFile svg(QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/resources/tarnwick-symbolic.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    ASSERT_TRUE(e2e::writeFile(
        harness_.path("home/.local/share/icons/hicolor/symbolic/apps/tarnwick-symbolic.svg"),
        svg.readAll()));
    const bool dark = QByteArray(GetParam()).endsWith(":dark");
    const IconContrast c = xfceIconIn(GetParam(), dark ? QStringLiteral("symbolic-dark-panel")
                                                       : QStringLiteral("symbolic-light-panel"));
    std::cout << GetParam() << " (symbolic): panel " << c.panel << ", icon " << c.glyph
              << ", margin " << c.margin << " over " << c.pixels << " pixels\n";
    EXPECT_EQ(iconName_, "tarnwick-symbolic");
    EXPECT_GT(c.pixels, 40) << "no icon drawn";
    EXPECT_GE(c.margin, 80);
    if (dark) {
        EXPECT_GT(c.glyph, c.panel);
    } else {
        EXPECT_LT(c.glyph, c.panel);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, XfceIconContrastTest,
                         ::testing::Values("Adwaita", "Adwaita:dark"));

}  // namespace
