// SPDX-License-Identifier: GPL-3.0-or-later
// The Plasma 6 widget as built, in plasmawindowed under Xvfb, against the whole program on the
// harness's private bus. The widget says what it shows, and where on the screen, through its
// logging category; clicks are real pointer events (xdotool).
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>

#include <signal.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using e2e::DesktopHarness;
using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.tarnwick.Tarnwick");
const QString kPath = QStringLiteral("/org/tarnwick/Tarnwick");
const QString kInterface = QStringLiteral("org.tarnwick.Tarnwick1");
const QByteArray kReply =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";

struct Shown {
    QString text;
    QPoint centre;
};

bool writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(text) == text.size();
}

class PlasmaWidget6Test : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(harness_.enterNetwork(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startBus(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startDisplay(&why, QStringLiteral("800x600x24"))) << why.toStdString();
        // The widget as the build lays it out, and the widget's report of what it draws.
        qputenv("XDG_DATA_DIRS",
                QByteArray(TARNWICK_PLASMA_STAGE) + ":/usr/local/share:/usr/share");
        qputenv("XDG_DATA_HOME", harness_.path(QStringLiteral("home/.local/share")).toUtf8());
        qputenv("QT_LOGGING_RULES", "org.tarnwick.address.debug=true");
        qputenv("LANGUAGE", "en");
        host_ = std::make_unique<snitest::HostConnection>();
    }

    void TearDown() override {
        harness_.stop(widget_);
        harness_.stop(program_);
    }

    void startWidget() {
        widget_ = harness_.start(QStringLiteral("widget"), QStringLiteral(TARNWICK_PLASMAWINDOWED),
                                 {QStringLiteral("org.tarnwick.address")});
    }

    // The latest report of a kind ("state", "line") in the widget's log.
    std::vector<Shown> reports(const QString& kind) const {
        static const QRegularExpression report(
            QStringLiteral("^org\\.tarnwick\\.address: (\\w+): (.*?)(?: at (-?\\d+) (-?\\d+))?$"),
            QRegularExpression::MultilineOption);
        std::vector<Shown> found;
        auto it = report.globalMatch(harness_.log(QStringLiteral("widget")));
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(1) == kind) {
                found.push_back({match.captured(2),
                                 QPoint(match.captured(3).toInt(), match.captured(4).toInt())});
            }
        }
        return found;
    }
    // The line showing text, where it was put last.
    std::optional<Shown> line(const QString& text) const {
        std::optional<Shown> found;
        for (const Shown& shown : reports(QStringLiteral("line"))) {
            if (shown.text == text) {
                found = shown;
            }
        }
        return found;
    }
    bool showsLine(const QString& text, std::chrono::milliseconds timeout = 30s) {
        return testsupport::waitUntil([&] { return line(text).has_value(); }, timeout);
    }
    // A state report after the first `after` ones says text.
    bool showsState(const QString& text, size_t after = 0) {
        return testsupport::waitUntil(
            [&] {
                const auto all = reports(QStringLiteral("state"));
                return all.size() > after && all.back().text == text;
            },
            30s);
    }
    std::string widgetLog() const { return harness_.log(QStringLiteral("widget")).toStdString(); }

    void click(const QPoint& at) {
        const auto result = testsupport::runCommand(
            QStringLiteral("xdotool"),
            {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    }

    void startProgram(e2e::LookupDouble& lookup, const QByteArray& settings = {}) {
        QString why;
        ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
        lookup.setReply(R"({"ip":"203.0.113.7","organisation":"Example Networks"})");
        if (!settings.isEmpty()) {
            ASSERT_TRUE(writeFile(
                harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")), settings));
        }
        program_ = harness_.startTarnwick();
    }

    DesktopHarness harness_;
    std::unique_ptr<snitest::HostConnection> host_;
    QProcess* widget_ = nullptr;
    QProcess* program_ = nullptr;
};

// The address, then another one after a Refresh, as soon as the program announces it.
TEST_F(PlasmaWidget6Test, ShowsTheAddressAndFollowsAChange) {
    e2e::LookupDouble lookup(harness_);
    ASSERT_NO_FATAL_FAILURE(startProgram(lookup));
    startWidget();
    ASSERT_TRUE(showsLine(QStringLiteral("203.0.113.7"))) << widgetLog();

    host_->listen(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"));
    lookup.setReply(R"({"ip":"198.51.100.4","organisation":"Example Networks"})");
    host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    const auto announced = [&] {
        for (const QDBusMessage& message :
             host_->signalsNamed(QStringLiteral("PropertiesChanged"))) {
            const QVariantMap changed = qdbus_cast<QVariantMap>(message.arguments().value(1));
            if (changed.value(QStringLiteral("ExternalAddress")).toString() ==
                QStringLiteral("198.51.100.4")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(testsupport::waitUntil(announced, 30s)) << harness_.log("tarnwick").toStdString();
    QElapsedTimer sinceAnnounced;
    sinceAnnounced.start();
    ASSERT_TRUE(showsLine(QStringLiteral("198.51.100.4"))) << widgetLog();
    // Measured, not asserted: what a user waits for after the program's change.
    RecordProperty("change_shown_ms", static_cast<int>(sinceAnnounced.elapsed()));
    std::cout << "change shown " << sinceAnnounced.elapsed() << " ms after PropertiesChanged\n";
}

struct StateCase {
    const char* name;
    const char* settings;  // tarnwick.conf before the start
    bool route;            // whether the namespace keeps its default route
    double lookupDelay;    // seconds the lookup service waits before it answers
    const char* shown;
};

void PrintTo(const StateCase& state, std::ostream* out) {
    *out << state.name;
}

class PlasmaWidget6States : public PlasmaWidget6Test,
                            public ::testing::WithParamInterface<StateCase> {};

// Where the lookup stands, in the menu's words, while there is no address to show.
TEST_P(PlasmaWidget6States, SaysWhereTheLookupStands) {
    const StateCase& state = GetParam();
    e2e::LookupDouble lookup(harness_);
    QString why;
    ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
    lookup.setReply(R"({"ip":"203.0.113.7"})");
    lookup.setDelay(state.lookupDelay);
    if (!state.route) {
        const auto result =
            testsupport::runCommand(QStringLiteral("ip"), {"route", "del", "default"});
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    }
    if (*state.settings) {
        ASSERT_TRUE(writeFile(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")),
                              state.settings));
    }
    program_ = harness_.startTarnwick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return host_->hasOwner(kService); }, 30s))
        << harness_.log("tarnwick").toStdString();
    startWidget();
    EXPECT_TRUE(showsState(QString::fromUtf8(state.shown))) << widgetLog();
    EXPECT_FALSE(line(QStringLiteral("203.0.113.7")).has_value()) << widgetLog();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlasmaWidget6States,
    ::testing::Values(StateCase{"NoRoute", "", false, 0, "Not Connected"},
                      StateCase{"LookupUnderWay", "", true, 60, "Looking up…"},
                      StateCase{"LookupsOff", "[General]\nexternalLookups=false\n", true, 0,
                                "Lookups off"}),
    [](const ::testing::TestParamInfo<StateCase>& param) { return std::string(param.param.name); });

// A click on a local line copies it from the widget; on the external line the program copies.
TEST_F(PlasmaWidget6Test, AClickOnALineCopiesItsAddress) {
    e2e::LookupDouble lookup(harness_);
    ASSERT_NO_FATAL_FAILURE(startProgram(lookup));
    startWidget();
    const QString local = QString::fromLatin1(DesktopHarness::kLocalAddress);
    // A veth pair is of no kind the menu names.
    const QString localLine = local;
    ASSERT_TRUE(showsLine(QStringLiteral("203.0.113.7"))) << widgetLog();
    ASSERT_TRUE(showsLine(localLine)) << widgetLog();
    // Past the layout's settling: the lines' last places are where they are drawn.
    testsupport::serveEventsFor(1s);

    ASSERT_NO_FATAL_FAILURE(click(line(localLine)->centre));
    EXPECT_TRUE(testsupport::waitUntil([&] { return e2e::clipboard() == local; }))
        << e2e::clipboard().toStdString() << "\n"
        << widgetLog();

    ASSERT_NO_FATAL_FAILURE(click(line(QStringLiteral("203.0.113.7"))->centre));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return e2e::clipboard() == QStringLiteral("203.0.113.7");
    })) << e2e::clipboard().toStdString()
        << "\n"
        << widgetLog();
}

// Without an owner of the name it says so, and it follows the program's coming and going.
TEST_F(PlasmaWidget6Test, SaysWhenTheProgramIsNotRunning) {
    startWidget();
    ASSERT_TRUE(showsState(QStringLiteral("Tarnwick is not running"))) << widgetLog();

    e2e::LookupDouble lookup(harness_);
    ASSERT_NO_FATAL_FAILURE(startProgram(lookup));
    ASSERT_TRUE(showsLine(QStringLiteral("203.0.113.7"))) << widgetLog();

    const size_t before = reports(QStringLiteral("state")).size();
    harness_.stop(program_);
    EXPECT_TRUE(showsState(QStringLiteral("Tarnwick is not running"), before)) << widgetLog();
}

// Its button starts the program as the desktop entry does, by the command's name on PATH.
TEST_F(PlasmaWidget6Test, ItsButtonStartsTheProgram) {
    const QString bin = harness_.path(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::link(DesktopHarness::tarnwickPath(), bin + QStringLiteral("/tarnwick")));
    qputenv("PATH", (bin + u':' + qEnvironmentVariable("PATH")).toUtf8());
    e2e::LookupDouble lookup(harness_);
    QString why;
    ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
    lookup.setReply(R"({"ip":"203.0.113.7"})");
    startWidget();
    ASSERT_TRUE(showsState(QStringLiteral("Tarnwick is not running"))) << widgetLog();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !reports(QStringLiteral("button")).empty(); }))
        << widgetLog();
    testsupport::serveEventsFor(1s);

    ASSERT_NO_FATAL_FAILURE(click(reports(QStringLiteral("button")).back().centre));
    EXPECT_TRUE(showsLine(QStringLiteral("203.0.113.7"))) << widgetLog();

    // The program is the widget's child: it is stopped here, by the process that owns the name.
    const QDBusMessage owner =
        host_->call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("GetConnectionUnixProcessID"), {kService});
    const qint64 pid = owner.arguments().value(0).toLongLong();
    ASSERT_GT(pid, 0) << owner.errorMessage().toStdString();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !host_->hasOwner(kService); }));
}

#ifdef TARNWICK_PLASMASHELL
// The widget where a user puts it: on a panel of plasmashell's desktop shell. The panel and its
// one applet are the shell's saved layout, written before the shell starts.
class PlasmaPanel6Test : public PlasmaWidget6Test {
protected:
    void startPanel() {
        ASSERT_TRUE(writeFile(
            harness_.path(QStringLiteral("home/.config/plasma-org.kde.plasma.desktop-appletsrc")),
            "[Containments][1]\n"
            "activityId=\n"
            "formfactor=2\n"
            "immutability=1\n"
            "lastScreen=0\n"
            "location=4\n"
            "plugin=org.kde.panel\n"
            "wallpaperplugin=org.kde.image\n"
            "\n"
            "[Containments][1][Applets][2]\n"
            "immutability=1\n"
            "plugin=org.tarnwick.address\n"
            "\n"
            "[Containments][1][General]\n"
            "AppletOrder=2\n"));
        activities_ = harness_.start(QStringLiteral("activities"),
                                     QStringLiteral(TARNWICK_KACTIVITYMANAGERD));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return host_->hasOwner(QStringLiteral("org.kde.ActivityManager")); }, 30s))
            << harness_.log(QStringLiteral("activities")).toStdString();
        widget_ = harness_.start(QStringLiteral("widget"), QStringLiteral(TARNWICK_PLASMASHELL),
                                 {QStringLiteral("--no-respawn")});
    }
    void TearDown() override {
        PlasmaWidget6Test::TearDown();
        harness_.stop(activities_);
    }
    // The panel's text says text (after the first `after` reports of it).
    bool panelSays(const QString& text, size_t after = 0) {
        return testsupport::waitUntil(
            [&] {
                const auto all = reports(QStringLiteral("compact"));
                return all.size() > after && all.back().text == text;
            },
            30s);
    }
    QPoint panelCentre() const { return reports(QStringLiteral("compact")).back().centre; }
    // What the plasmoid last gave the tooltip: its title and the lines below.
    QStringList toolTip() const {
        const auto all = reports(QStringLiteral("tooltip"));
        if (all.empty()) {
            return {};
        }
        QStringList parts;
        for (const QJsonValue& part : QJsonDocument::fromJson(all.back().text.toUtf8()).array()) {
            parts << part.toString();
        }
        return parts;
    }

    QProcess* activities_ = nullptr;
};

QImage screen(const QRect& area) {
    const testsupport::CommandResult shot =
        testsupport::runCommand(QStringLiteral("import"), {"-window", "root", "-crop",
                                                           QStringLiteral("%1x%2+%3+%4")
                                                               .arg(area.width())
                                                               .arg(area.height())
                                                               .arg(area.x())
                                                               .arg(area.y()),
                                                           "png:-"});
    return QImage::fromData(shot.output, "PNG");
}

// Pixels in a red of the theme's negative text (Breeze: #da4453) in the middle of the panel's
// text; only there: Plasma 6's panel floats, and the wallpaper around it is reddish.
int reddishPixels(const QPoint& centre) {
    const QImage image = screen(QRect(centre - QPoint(30, 6), QSize(60, 12)));
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.red() > colour.green() + 70 && colour.red() > colour.blue() + 50) {
                ++count;
            }
        }
    }
    return count;
}

// The address as panel text, and another one as soon as the program has it.
TEST_F(PlasmaPanel6Test, ThePanelShowsTheAddressAndFollowsAChange) {
    e2e::LookupDouble lookup(harness_);
    ASSERT_NO_FATAL_FAILURE(startProgram(lookup));
    ASSERT_NO_FATAL_FAILURE(startPanel());
    ASSERT_TRUE(panelSays(QStringLiteral("203.0.113.7"))) << widgetLog();
    testsupport::serveEventsFor(1s);
    EXPECT_EQ(reddishPixels(panelCentre()), 0) << "an expected address in the attention colour";

    host_->listen(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"));
    lookup.setReply(R"({"ip":"198.51.100.4","organisation":"Example Networks"})");
    host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (const QDBusMessage& message :
                 host_->signalsNamed(QStringLiteral("PropertiesChanged"))) {
                if (qdbus_cast<QVariantMap>(message.arguments().value(1))
                        .value(QStringLiteral("ExternalAddress"))
                        .toString() == QStringLiteral("198.51.100.4")) {
                    return true;
                }
            }
            return false;
        },
        30s))
        << harness_.log("tarnwick").toStdString();
    QElapsedTimer sinceAnnounced;
    sinceAnnounced.start();
    ASSERT_TRUE(panelSays(QStringLiteral("198.51.100.4"))) << widgetLog();
    std::cout << "panel: change shown " << sinceAnnounced.elapsed()
              << " ms after PropertiesChanged\n";
}

// Each state in the panel, from one shell: the program comes and goes under it.
TEST_F(PlasmaPanel6Test, ThePanelSaysWhereTheLookupStands) {
    ASSERT_NO_FATAL_FAILURE(startPanel());
    ASSERT_TRUE(panelSays(QStringLiteral("Tarnwick is not running"))) << widgetLog();
    struct Case {
        const char* what;
        QByteArray settings;
        QByteArray reply;
        double delay;
        bool route;
        const char* shown;
        bool attention;
    };
    const QByteArray reply = kReply;
    const QList<Case> cases = {
        {"lookups off", "[General]\nexternalLookups=false\n", reply, 0, true, "Lookups off", false},
        {"every service failed", "[General]\nexternalLookups=true\n", "<html>Bad Gateway</html>", 0,
         true, "No answer from the lookup services", false},
        {"a lookup under way", "[General]\nexternalLookups=true\n", reply, 60, true, "Looking up…",
         false},
        {"an unexpected address", "[General]\nwarnUnexpectedAddress=true\nexpectedCountries=DE\n",
         reply, 0, true, "203.0.113.7", true},
        {"no route", "[General]\n", reply, 0, false, "Not Connected", false},
    };
    e2e::LookupDouble lookup(harness_);
    QString why;
    ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookup.setReply(c.reply);
        lookup.setDelay(c.delay);
        if (!c.route) {
            const auto result =
                testsupport::runCommand(QStringLiteral("ip"), {"route", "del", "default"});
            ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
        }
        ASSERT_TRUE(writeFile(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")),
                              c.settings));
        size_t before = reports(QStringLiteral("compact")).size();
        QProcess* program = harness_.startTarnwick();
        EXPECT_TRUE(panelSays(QString::fromUtf8(c.shown), before)) << widgetLog();
        testsupport::serveEventsFor(1s);
        EXPECT_EQ(reddishPixels(panelCentre()) > 0, c.attention);
        before = reports(QStringLiteral("compact")).size();
        harness_.stop(program);
        EXPECT_TRUE(panelSays(QStringLiteral("Tarnwick is not running"), before)) << widgetLog();
    }
}

// Hovering the panel's text shows a tooltip with the organisation and the location.
TEST_F(PlasmaPanel6Test, ItsTooltipNamesTheOrganisationAndLocation) {
    e2e::LookupDouble lookup(harness_);
    QString why;
    ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
    lookup.setReply(kReply);
    program_ = harness_.startTarnwick();
    ASSERT_NO_FATAL_FAILURE(startPanel());
    ASSERT_TRUE(panelSays(QStringLiteral("203.0.113.7"))) << widgetLog();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return toolTip() == QStringList{QStringLiteral("203.0.113.7"),
                                        QStringLiteral("Example Networks\nLeeds, United Kingdom")};
    })) << widgetLog();
    testsupport::serveEventsFor(1s);

    // The tooltip opens above the panel, over the empty desktop.
    const QPoint centre = panelCentre();
    const QRect above(centre.x() - 100, centre.y() - 140, 200, 110);
    const QImage before = screen(above);
    const auto moved = testsupport::runCommand(
        QStringLiteral("xdotool"),
        {"mousemove", QString::number(centre.x()), QString::number(centre.y())});
    ASSERT_EQ(moved.exitCode, 0) << moved.output.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return screen(above) != before; }, 10s))
        << "no tooltip drawn above the panel";
}

// A click on the panel's text opens the popup; a click on its local line copies the address.
TEST_F(PlasmaPanel6Test, ItsPopupOpensFromThePanelAndCopies) {
    e2e::LookupDouble lookup(harness_);
    ASSERT_NO_FATAL_FAILURE(startProgram(lookup));
    ASSERT_NO_FATAL_FAILURE(startPanel());
    ASSERT_TRUE(panelSays(QStringLiteral("203.0.113.7"))) << widgetLog();
    testsupport::serveEventsFor(1s);
    const QString local = QString::fromLatin1(DesktopHarness::kLocalAddress);
    const size_t before = reports(QStringLiteral("line")).size();
    ASSERT_NO_FATAL_FAILURE(click(panelCentre()));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto all = reports(QStringLiteral("line"));
        return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(),
                           [&](const Shown& shown) { return shown.text == local; });
    })) << widgetLog();
    testsupport::serveEventsFor(1s);
    // Above the panel, where the popup opens.
    const QPoint at = line(local)->centre;
    EXPECT_LT(at.y(), panelCentre().y()) << widgetLog();
    ASSERT_NO_FATAL_FAILURE(click(at));
    EXPECT_TRUE(testsupport::waitUntil([&] { return e2e::clipboard() == local; }))
        << e2e::clipboard().toStdString() << "\n"
        << widgetLog();
}
#endif

}  // namespace
