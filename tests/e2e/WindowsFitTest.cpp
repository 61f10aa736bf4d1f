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
        ASSERT_TRUE(e2e::writeFile(
            harness_.path("home/.config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
            e2e::xfcePanelConfiguration("clock", GetParam().panelHeight)));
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

    // The program, at the screen's scale, its item registered with the watcher.
    QProcess* startProgram() {
        QString why;
        if (!watcher_.start(*host_, &why)) {
            ADD_FAILURE() << why.toStdString();
            return nullptr;
        }
        if (GetParam().scale) {
            qputenv("QT_SCALE_FACTOR", GetParam().scale);
        }
        QProcess* program = harness_.startTarnwick();
        qunsetenv("QT_SCALE_FACTOR");
        item_ = e2e::waitForRegisteredItem(*host_, *program);
        if (item_.isEmpty()) {
            ADD_FAILURE() << harness_.log("tarnwick").toStdString();
            return nullptr;
        }
        return program;
    }

    // Opens a window from the menu line; its id once the window manager framed it.
    QString openFromMenu(const QString& lineText, const QString& title) {
        const e2e::MenuLine line = e2e::findLine(host_->layout(item_), lineText);
        if (!line.found) {
            ADD_FAILURE() << "no line " << lineText.toStdString();
            return {};
        }
        host_->call(item_, QStringLiteral("/MenuBar"), snitest::kMenuInterface,
                    QStringLiteral("Event"),
                    {line.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QString window;
        const bool framed = testsupport::waitUntil(
            [&] {
                window = windowTitled(title);
                return !window.isEmpty() &&
                       cardinals({"-id", window}, "_NET_FRAME_EXTENTS").size() == 4;
            },
            std::chrono::seconds(20));
        if (!framed) {
            QString shown;
            for (const QString& id :
                 run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "."})
                     .split(u'\n', Qt::SkipEmptyParts)) {
                shown += id + u' ' + run(QStringLiteral("xdotool"), {"getwindowname", id});
            }
            ADD_FAILURE() << "no framed window " << title.toStdString() << "; shown:\n"
                          << shown.toStdString() << harness_.log("tarnwick").toStdString();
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

    // The window has the keyboard, as the user's click on it would give it; keys typed then are
    // real key presses (XTEST) to the focused window.
    static bool activate(const QString& window) {
        return testsupport::waitUntil([&] {
            run(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
            return run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed().toULongLong() ==
                       window.toULongLong() &&
                   run(QStringLiteral("xdotool"), {"getwindowfocus"}).trimmed().toULongLong() ==
                       window.toULongLong();
        });
    }

    // A shown window whose title begins so: the program's own where the window manager also
    // names its frame window so (mutter 44 and later), as the one that has frame extents.
    static QString windowTitled(const QString& title) {
        const QStringList ids = run(QStringLiteral("xdotool"),
                                    {"search", "--onlyvisible", "--name", QLatin1Char('^') + title})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            if (cardinals({"-id", id}, "_NET_FRAME_EXTENTS").size() == 4) {
                return id.trimmed();
            }
        }
        return ids.value(0).trimmed();
    }

    // The frame the window manager drew around the window, in root coordinates.
    static QRect frameOf(const QString& window) {
        const QList<int> extents = cardinals({"-id", window}, "_NET_FRAME_EXTENTS");
        if (extents.size() != 4) {
            return {};
        }
        return clientGeometry(window).adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    }

    static std::string describe(const QRect& frame, const QRect& free) {
        return QStringLiteral("frame %1,%2 %3×%4 on %5,%6 %7×%8")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(free.x())
            .arg(free.y())
            .arg(free.width())
            .arg(free.height())
            .toStdString();
    }

    QString settings() const {
        QFile file(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The screen as the user sees it. The window manager composites: the root window holds the
    // panel and the background, and the window's frame is laid over them where it is.
    void screenshot(const QString& name, const QString& window, const QRect& frame) {
        const QString file = name + QStringLiteral(".png");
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
    QString item_;
};

TEST_P(WindowsFitTest, PreferencesAreWhollyOnTheFreeAreaReachableAndCloseWithEscape) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    const QRect free = workArea();
    ASSERT_NE(startProgram(), nullptr);
    const QString window =
        openFromMenu(QStringLiteral("Preferences…"), QStringLiteral("Preferences"));
    ASSERT_FALSE(window.isEmpty());
    const QRect frame = frameOf(window);
    EXPECT_TRUE(free.contains(frame)) << describe(frame, free);
    // Resizable: the window manager is told a least size below the maximum.
    const QString hints = run(QStringLiteral("xprop"), {"-id", window, "WM_NORMAL_HINTS"});
    EXPECT_FALSE(hints.contains(QStringLiteral("program specified maximum size")) &&
                 hints.section(QStringLiteral("minimum size:"), 1).section(u'\n', 0, 0) ==
                     hints.section(QStringLiteral("maximum size:"), 1).section(u'\n', 0, 0))
        << hints.toStdString();
    if (GetParam().screenshot) {
        screenshot(QString::fromLatin1(GetParam().screenshot), window, frame);
    }

    // The last section's first control, below the fold, from the keyboard: backwards from the
    // first control the focus wraps to it, the area scrolls there, and Space turns it on.
    ASSERT_TRUE(activate(window));
    run(QStringLiteral("xdotool"), {"key", "shift+Tab", "space"});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return settings().contains(QStringLiteral("warnUnexpectedAddress=true"));
    })) << settings().toStdString();

    run(QStringLiteral("xdotool"), {"key", "Escape"});
    EXPECT_TRUE(testsupport::waitUntil(
        [] { return windowTitled(QStringLiteral("Preferences")).isEmpty(); }));
}

// The history, empty and then with a row whose organisation is longer than the window: titled
// once with the program's name, on the free area, closed by Ctrl+W and by Escape.
TEST_P(WindowsFitTest, HistoryIsTitledOnceFitsAndCloses) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    const QRect free = workArea();
    const QString title = QStringLiteral("History — Tarnwick");
    const struct {
        const char* name;
        QByteArray lines;
        const char* key;
    } cases[] = {
        {"history-empty", "", "ctrl+w"},
        {"history",
         R"({"time":"2026-12-18T12:34:56Z","address":"203.0.113.7","organisation":"AS64500 Example Broadband and Hosting Networks of the North Limited","city":"Leeds","country":"United Kingdom","source":"ipify"})"
         "\n"
         R"({"time":"2026-12-19T07:00:00Z","address":"2001:db8::1","organisation":null,"city":null,"country":null,"source":"icanhazip"})"
         "\n",
         "Escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            e2e::writeFile(harness_.path("home/.local/state/tarnwick/history.jsonl"), c.lines));
        QProcess* program = startProgram();
        ASSERT_NE(program, nullptr);
        const QString window = openFromMenu(QStringLiteral("History…"), QStringLiteral("History"));
        ASSERT_FALSE(window.isEmpty());
        EXPECT_EQ(run(QStringLiteral("xdotool"), {"getwindowname", window}).trimmed(), title);
        const QRect frame = frameOf(window);
        EXPECT_TRUE(free.contains(frame)) << describe(frame, free);
        if (GetParam().screenshot) {
            screenshot(
                QString::fromLatin1(c.name) + u'-' + QString::fromLatin1(GetParam().geometry),
                window, frame);
        }
        ASSERT_TRUE(activate(window));
        run(QStringLiteral("xdotool"), {"key", c.key});
        EXPECT_TRUE(testsupport::waitUntil(
            [] { return windowTitled(QStringLiteral("History")).isEmpty(); }));
        harness_.stop(program);
        watcher_.stop();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowsFitTest,
    ::testing::Values(Screen{"Xga", "1024x768", nullptr, 32, nullptr},
                      Screen{"Laptop", "1366x768", nullptr, 32, "preferences-1366x768"},
                      Screen{"XgaAtScale2", "2048x1536", "2", 64, nullptr}),
    [](const ::testing::TestParamInfo<Screen>& screen) { return std::string(screen.param.name); });

}  // namespace
