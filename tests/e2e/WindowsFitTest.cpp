// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window on a laptop's screen under a real window manager (mutter) with a real
// panel (xfce4-panel) that takes its strip of the screen: the whole frame on the free area,
// every section reachable from the keyboard with the scrolling following, and Escape closing it.
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>

namespace {

using e2e::DesktopHarness;

struct Screen {
    const char* name;
    const char* geometry;
    const char* scale;  // QT_SCALE_FACTOR, or none
    int panelHeight;
    // Kept as docs/screenshots/<name>.png where TARNWICK_SCREENSHOT_DIR names a folder.
    const char* screenshot;
};

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString run(const QString& program, const QStringList& arguments) {
    const testsupport::CommandResult result = testsupport::runCommand(program, arguments);
    return result.exitCode == 0 ? QString::fromUtf8(result.output) : QString();
}

// The numbers of a root or window property as xprop prints them ("NAME(TYPE) = 1, 2, 3").
QList<int> cardinals(const QStringList& where, const char* property) {
    const QString line = run(QStringLiteral("xprop"), where + QStringList{property});
    QList<int> numbers;
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
        return numbers;
    }
    for (const QString& part : line.mid(equals + 1).split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (ok) {
            numbers.append(number);
        }
    }
    return numbers;
}

QRect workArea() {
    const QList<int> area = cardinals({"-root"}, "_NET_WORKAREA");
    return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
}

// The client area in root coordinates, as xwininfo reads it.
QRect clientGeometry(const QString& window) {
    const QString info = run(QStringLiteral("xwininfo"), {"-id", window});
    const auto value = [&info](const char* label) {
        const QRegularExpression line(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(info).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
}

class WindowsFitTest : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(harness_.enterNetwork(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startBus(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startDisplay(
            &why, QString::fromLatin1(GetParam().geometry) + QStringLiteral("x24")))
            << why.toStdString();
        registerSniTypes();
        host_ = std::make_unique<snitest::HostConnection>();
    }

    void startDesktop() {
        harness_.start(QStringLiteral("mutter"), QStringLiteral("mutter"),
                       {"--x11", "--sm-disable", "--replace"});
        ASSERT_TRUE(testsupport::waitUntil(
            [] {
                return !cardinals({"-root"}, "_NET_SUPPORTING_WM_CHECK").isEmpty() ||
                       run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
                           .contains(QStringLiteral("window id"));
            },
            std::chrono::seconds(30)))
            << harness_.log("mutter").toStdString();

        // One top panel with a clock, the strip it takes told to the window manager.
        const QByteArray size = QByteArray::number(GetParam().panelHeight);
        ASSERT_TRUE(writeFile(
            harness_.path("home/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
            R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value=")" +
                size + R"("/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="clock"/>
  </property>
</channel>
)"));
        harness_.start(QStringLiteral("xfconfd"),
                       QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return host_->hasOwner(QStringLiteral("org.xfce.Xfconf")); }));
        harness_.start(QStringLiteral("xfce4-panel"), QStringLiteral("xfce4-panel"),
                       {"--disable-wm-check"});
        ASSERT_TRUE(
            testsupport::waitUntil([] { return workArea().top() > 0; }, std::chrono::seconds(30)))
            << "work area "
            << run(QStringLiteral("xprop"), {"-root", "_NET_WORKAREA"}).toStdString()
            << harness_.log("xfce4-panel").toStdString();
    }

    // Opens the preferences from the menu; the window's id once the window manager framed it.
    QString openPreferences() {
        QString why;
        if (!watcher_.start(*host_, &why)) {
            ADD_FAILURE() << why.toStdString();
            return {};
        }
        if (GetParam().scale) {
            qputenv("QT_SCALE_FACTOR", GetParam().scale);
        }
        QProcess* program = harness_.startTarnwick();
        qunsetenv("QT_SCALE_FACTOR");
        const QString item = e2e::waitForRegisteredItem(*host_, *program);
        if (item.isEmpty()) {
            ADD_FAILURE() << harness_.log("tarnwick").toStdString();
            return {};
        }
        const e2e::MenuLine line =
            e2e::findLine(host_->layout(item), QStringLiteral("Preferences…"));
        if (!line.found) {
            ADD_FAILURE() << "no Preferences… line";
            return {};
        }
        host_->call(item, QStringLiteral("/MenuBar"), snitest::kMenuInterface,
                    QStringLiteral("Event"),
                    {line.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QString window;
        const bool framed = testsupport::waitUntil(
            [&] {
                window = preferencesWindow();
                return !window.isEmpty() &&
                       cardinals({"-id", window}, "_NET_FRAME_EXTENTS").size() == 4;
            },
            std::chrono::seconds(20));
        if (!framed) {
            ADD_FAILURE() << "no framed Preferences window\n"
                          << harness_.log("tarnwick").toStdString();
            return {};
        }
        // Placed by the program after the frame came; settled once it stays.
        QRect last;
        testsupport::waitUntil([&] {
            const QRect now = clientGeometry(window);
            const bool settled = now == last;
            last = now;
            return settled;
        });
        return window;
    }

    static QString preferencesWindow() {
        return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Preferences"})
            .section(QLatin1Char('\n'), 0, 0)
            .trimmed();
    }

    QString settings() const {
        QFile file(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The screen as the user sees it. The window manager composites: the root window holds the
    // panel and the background, and the window's frame is laid over them where it is.
    void screenshot(const char* name, const QString& window, const QRect& frame) {
        const QString file = QString::fromLatin1(name) + QStringLiteral(".png");
        const QString path = harness_.path(file);
        const QString parent =
            QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)"))
                .match(run(QStringLiteral("xwininfo"), {"-children", "-id", window}))
                .captured(1);
        const QString root = harness_.path(QStringLiteral("root.png"));
        const QString framed = harness_.path(QStringLiteral("frame.png"));
        testsupport::runCommand(QStringLiteral("import"),
                                {"-display", harness_.display(), "-window", "root", root});
        testsupport::runCommand(QStringLiteral("import"),
                                {"-display", harness_.display(), "-window", parent, framed});
        // The frame window is larger than the frame, by borders only the pointer feels.
        const QRect visible = frame.translated(-clientGeometry(parent).topLeft());
        testsupport::runCommand(
            QStringLiteral("convert"),
            {root, "(", framed, "-crop",
             QStringLiteral("%1x%2+%3+%4")
                 .arg(visible.width())
                 .arg(visible.height())
                 .arg(visible.x())
                 .arg(visible.y()),
             "+repage", ")", "-geometry", QStringLiteral("+%1+%2").arg(frame.x()).arg(frame.y()),
             "-composite", path});
        const QString keep = qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR");
        if (!keep.isEmpty() && QFile::exists(path)) {
            QFile::remove(keep + u'/' + file);
            QFile::copy(path, keep + u'/' + file);
        }
    }

    DesktopHarness harness_;
    std::unique_ptr<snitest::HostConnection> host_;
    snitest::Watcher watcher_;
};

TEST_P(WindowsFitTest, PreferencesAreWhollyOnTheFreeAreaReachableAndCloseWithEscape) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    const QRect free = workArea();
    const QString window = openPreferences();
    ASSERT_FALSE(window.isEmpty());

    const QList<int> extents = cardinals({"-id", window}, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4);
    const QRect client = clientGeometry(window);
    const QRect frame = client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    EXPECT_TRUE(free.contains(frame))
        << "client " << client.y() << "+" << client.height() << " extents " << extents[2] << "/"
        << extents[3] << " frame " << frame.x() << "," << frame.y() << " " << frame.width() << "×"
        << frame.height() << " on " << free.x() << "," << free.y() << " " << free.width() << "×"
        << free.height();
    // Resizable: the window manager is told a least size below the maximum.
    const QString hints = run(QStringLiteral("xprop"), {"-id", window, "WM_NORMAL_HINTS"});
    EXPECT_FALSE(hints.contains(QStringLiteral("program specified maximum size")) &&
                 hints.section(QStringLiteral("minimum size:"), 1).section(u'\n', 0, 0) ==
                     hints.section(QStringLiteral("maximum size:"), 1).section(u'\n', 0, 0))
        << hints.toStdString();
    if (GetParam().screenshot) {
        screenshot(GetParam().screenshot, window, frame);
    }

    // The last section's first control, below the fold, from the keyboard: backwards from the
    // first control the focus wraps to it, the area scrolls there, and Space turns it on.
    run(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
    run(QStringLiteral("xdotool"), {"key", "--window", window, "shift+Tab", "space"});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return settings().contains(QStringLiteral("warnUnexpectedAddress=true"));
    })) << settings().toStdString();

    run(QStringLiteral("xdotool"), {"key", "--window", window, "Escape"});
    EXPECT_TRUE(testsupport::waitUntil([] { return preferencesWindow().isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowsFitTest,
    ::testing::Values(Screen{"Xga", "1024x768", nullptr, 32, nullptr},
                      Screen{"Laptop", "1366x768", nullptr, 32, "preferences-1366x768"},
                      Screen{"XgaAtScale2", "2048x1536", "2", 64, nullptr}),
    [](const ::testing::TestParamInfo<Screen>& screen) { return std::string(screen.param.name); });

}  // namespace
