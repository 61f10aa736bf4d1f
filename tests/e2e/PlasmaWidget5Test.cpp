// SPDX-License-Identifier: GPL-3.0-or-later
// Plasma 5's widget in plasmawindowed under Xvfb, against the whole program on a private bus:
// what it draws is read from the accessibility tree Qt publishes on the AT-SPI bus, as a screen
// reader reads it, and clicked where that tree says it is.
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRect>

#include <optional>

#include <signal.h>

namespace {

using e2e::DesktopHarness;

const QString kService = QStringLiteral("org.tarnwick.Tarnwick");
const QString kPath = QStringLiteral("/org/tarnwick/Tarnwick");
const QString kInterface = QStringLiteral("org.tarnwick.Tarnwick1");
const QByteArray kReply =
    R"({"ip":"203.0.113.7","organisation":"Example Networks","city":"Leeds","country":"United Kingdom"})";
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
// AT-SPI's state bit of an object on screen.
constexpr uint kShowing = 25;

struct Drawn {
    QString name;
    QRect extents;
};

// The objects on screen of every program on the AT-SPI bus.
class AccessibilityTree {
public:
    explicit AccessibilityTree(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("plasma5-atspi"))) {}
    ~AccessibilityTree() { QDBusConnection::disconnectFromBus(QStringLiteral("plasma5-atspi")); }

    bool connected() const { return bus_.isConnected(); }
    QString error() const { return bus_.lastError().message(); }

    // The programs that published their tree; -1 while the registry does not answer (a call
    // starts it).
    int applications() {
        const QDBusMessage reply = call(QStringLiteral("org.a11y.atspi.Registry"),
                                        QStringLiteral("/org/a11y/atspi/accessible/root"),
                                        kAccessible, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return -1;
        }
        return static_cast<int>(children(QStringLiteral("org.a11y.atspi.Registry"),
                                         QStringLiteral("/org/a11y/atspi/accessible/root"))
                                    .size());
    }

    QList<Drawn> showing() {
        QList<Drawn> found;
        for (const auto& [service, path] :
             children(QStringLiteral("org.a11y.atspi.Registry"),
                      QStringLiteral("/org/a11y/atspi/accessible/root"))) {
            walk(service, path, 0, found);
        }
        return found;
    }

    std::optional<Drawn> find(const std::function<bool(const Drawn&)>& wanted) {
        for (const Drawn& drawn : showing()) {
            if (wanted(drawn)) {
                return drawn;
            }
        }
        return std::nullopt;
    }
    bool shows(const QString& name) {
        return find([&](const Drawn& drawn) { return drawn.name == name; }).has_value();
    }
    QStringList names() {
        QStringList all;
        for (const Drawn& drawn : showing()) {
            if (!drawn.name.isEmpty()) {
                all.append(drawn.name);
            }
        }
        return all;
    }

private:
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus_.call(message, QDBus::Block, 2000);
    }

    QList<std::pair<QString, QString>> children(const QString& service, const QString& path) {
        QList<std::pair<QString, QString>> list;
        const QDBusMessage reply = call(service, path, kAccessible, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return list;
        }
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString childService;
            QDBusObjectPath childPath;
            argument.beginStructure();
            argument >> childService >> childPath;
            argument.endStructure();
            list.append({childService, childPath.path()});
        }
        argument.endArray();
        return list;
    }

    void walk(const QString& service, const QString& path, int depth, QList<Drawn>& found) {
        if (depth > 40 || found.size() > 2000) {
            return;
        }
        const QDBusMessage state = call(service, path, kAccessible, QStringLiteral("GetState"));
        const QList<uint> bits = qdbus_cast<QList<uint>>(state.arguments().value(0));
        // The application's own object has no showing state; its windows and their items do.
        if (depth > 0 && (bits.isEmpty() || !(bits.first() & (1u << kShowing)))) {
            return;
        }
        const QDBusMessage name =
            call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
        const QDBusMessage extents = call(service, path, QStringLiteral("org.a11y.atspi.Component"),
                                          QStringLiteral("GetExtents"), {0u});
        Drawn drawn;
        drawn.name = qdbus_cast<QDBusVariant>(name.arguments().value(0)).variant().toString();
        if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
            const QDBusArgument box = extents.arguments().first().value<QDBusArgument>();
            int x = 0, y = 0, width = 0, height = 0;
            box.beginStructure();
            box >> x >> y >> width >> height;
            box.endStructure();
            drawn.extents = QRect(x, y, width, height);
        }
        found.append(drawn);
        for (const auto& [childService, childPath] : children(service, path)) {
            walk(childService, childPath, depth + 1, found);
        }
    }

    QDBusConnection bus_;
};

void clickAt(const QPoint& point) {
    testsupport::runCommand(QStringLiteral("xdotool"), {"mousemove", QString::number(point.x()),
                                                        QString::number(point.y()), "click", "1"});
}

// Pixels in the area drawn in a red of the theme's negative text (Breeze: #da4453).
int reddishPixels(const QRect& area) {
    const testsupport::CommandResult shot =
        testsupport::runCommand(QStringLiteral("import"), {"-window", "root", "-crop",
                                                           QStringLiteral("%1x%2+%3+%4")
                                                               .arg(area.width())
                                                               .arg(area.height())
                                                               .arg(area.x())
                                                               .arg(area.y()),
                                                           "png:-"});
    const QImage image = QImage::fromData(shot.output, "PNG");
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

class PlasmaWidget5Test : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(harness_.enterNetwork(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startBus(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startDisplay(&why, QStringLiteral("800x600x24"))) << why.toStdString();
        host_ = std::make_unique<snitest::HostConnection>();
        ASSERT_TRUE(double_.start(&why)) << why.toStdString();
        double_.setReply(kReply);
        ASSERT_NO_FATAL_FAILURE(startAccessibilityBus());
    }

    void startAccessibilityBus() {
        harness_.start(QStringLiteral("atspi"), QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                       {"--launch-immediately"});
        QString address;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const QDBusMessage reply =
                host_->call(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
            if (reply.type() != QDBusMessage::ReplyMessage) {
                return false;
            }
            address = reply.arguments().value(0).toString();
            return !address.isEmpty();
        })) << harness_.log(QStringLiteral("atspi")).toStdString();
        tree_ = std::make_unique<AccessibilityTree>(address);
        ASSERT_TRUE(tree_->connected())
            << address.toStdString() << ": " << tree_->error().toStdString();
        // The registry is up before the widget's Qt looks for it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return tree_->applications() >= 0; }));
    }

    // plasmawindowed with the build tree's widget; "tarnwick" on its PATH is the built program,
    // for the widget's Start button.
    void startWidget() {
        QDir().mkpath(harness_.path(QStringLiteral("bin")));
        QFile::link(DesktopHarness::tarnwickPath(), harness_.path(QStringLiteral("bin/tarnwick")));
        // For plasmawindowed alone: this process and what it starts later keep their own.
        const QByteArray path = qgetenv("PATH");
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("PATH", (harness_.path(QStringLiteral("bin")) + QLatin1Char(':') +
                         qEnvironmentVariable("PATH"))
                            .toUtf8());
        qputenv("XDG_DATA_DIRS", QStringLiteral("%1:%2:/usr/share")
                                     .arg(QStringLiteral(TARNWICK_PLASMA5_TEST_SHELL_DIR),
                                          QStringLiteral(TARNWICK_PLASMA5_DATA_DIR))
                                     .toUtf8());
        qputenv("QML2_IMPORT_PATH", TARNWICK_PLASMA5_QML_DIR);
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        widget_ = harness_.start(QStringLiteral("plasmawindowed"), QStringLiteral("plasmawindowed"),
                                 {"-p", "org.tarnwick.testshell", "org.tarnwick.address"});
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        qunsetenv("QML2_IMPORT_PATH");
        qputenv("PATH", path);
        if (dataDirs.isEmpty()) {
            qunsetenv("XDG_DATA_DIRS");
        } else {
            qputenv("XDG_DATA_DIRS", dataDirs);
        }
        // Its window is on screen once the tree has something showing: an earlier widget's
        // objects went with it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tree_->showing().isEmpty(); },
                                           std::chrono::seconds(30)))
            << harness_.log(QStringLiteral("plasmawindowed")).toStdString();
    }

    QProcess* startProgram(const QByteArray& settings = {}) {
        if (!settings.isEmpty()) {
            QDir().mkpath(harness_.path(QStringLiteral("home/.config/tarnwick")));
            QFile file(harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
        }
        QProcess* program = harness_.startTarnwick();
        EXPECT_TRUE(testsupport::waitUntil([&] { return host_->hasOwner(kService); }))
            << harness_.log(QStringLiteral("tarnwick")).toStdString();
        return program;
    }

    QString externalAddress() {
        return host_->tryProperty(kService, kPath, kInterface, QStringLiteral("ExternalAddress"))
            .value_or(QVariant())
            .toString();
    }

    // Waits until the widget shows the text; on failure says what it showed.
    ::testing::AssertionResult showsSoon(
        const QString& text, std::chrono::milliseconds within = std::chrono::seconds(10)) {
        if (testsupport::waitUntil([&] { return tree_->shows(text); }, within)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "\"" << text.toStdString() << "\" not shown; showing: "
               << tree_->names().join(QStringLiteral(" | ")).toStdString() << "\n"
               << harness_.log(QStringLiteral("plasmawindowed")).right(2000).toStdString();
    }

    // Opens the popup by clicking the compact form showing the text; gives the popup's line
    // that starts with the line's text.
    std::optional<Drawn> openPopupAndFind(const Drawn& compact, const QString& line) {
        std::optional<Drawn> found;
        for (int attempt = 0; attempt < 3 && !found; ++attempt) {
            clickAt(compact.extents.center());
            testsupport::waitUntil(
                [&] {
                    found = tree_->find([&](const Drawn& drawn) {
                        return drawn.name.startsWith(line) && drawn.extents != compact.extents &&
                               !drawn.extents.isEmpty();
                    });
                    return found.has_value();
                },
                std::chrono::seconds(3));
        }
        return found;
    }

    DesktopHarness harness_;
    std::unique_ptr<snitest::HostConnection> host_;
    e2e::LookupDouble double_{harness_};
    std::unique_ptr<AccessibilityTree> tree_;
    QProcess* widget_ = nullptr;
};

// The address, a new one within a second of the program publishing it, and the states of the
// route and the lookup as the program goes through them.
TEST_F(PlasmaWidget5Test, TheCompactTextIsTheAddressAndFollowsTheProgram) {
    QProcess* program = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return externalAddress() == "203.0.113.7"; },
                                       std::chrono::seconds(30)))
        << harness_.log(QStringLiteral("tarnwick")).toStdString();
    ASSERT_NO_FATAL_FAILURE(startWidget());
    ASSERT_TRUE(showsSoon(QStringLiteral("203.0.113.7")));
    const std::optional<Drawn> compact =
        tree_->find([](const Drawn& drawn) { return drawn.name == "203.0.113.7"; });
    ASSERT_TRUE(compact.has_value());
    EXPECT_EQ(reddishPixels(compact->extents), 0) << "an expected address in the attention colour";

    double_.setReply(R"({"ip":"198.51.100.4","organisation":"Example Networks"})");
    host_->call(kService, kPath, kInterface, QStringLiteral("Refresh"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return externalAddress() == "198.51.100.4"; },
                                       std::chrono::seconds(30)));
    QElapsedTimer shown;
    shown.start();
    EXPECT_TRUE(showsSoon(QStringLiteral("198.51.100.4"), std::chrono::seconds(1)));
    std::printf(
        "Plasma 5 widget: the new address drawn %lld ms after the program published it "
        "(read back over AT-SPI)\n",
        static_cast<long long>(shown.elapsed()));

    testsupport::runChecked(QStringLiteral("ip"), {"route", "del", "default"});
    EXPECT_TRUE(showsSoon(QStringLiteral("Not Connected")));
    // The route back with a service that does not answer yet.
    double_.setDelay(3600);
    testsupport::runChecked(QStringLiteral("ip"),
                            {"route", "add", "default", "via", "192.0.2.1", "dev",
                             QString::fromLatin1(DesktopHarness::kInterface)});
    EXPECT_TRUE(showsSoon(QStringLiteral("Looking up…")));
    harness_.stop(widget_);
    harness_.stop(program);
}

// What the program says from its start, each in turn with the same widget: between them the
// program is gone, and the widget says so.
TEST_F(PlasmaWidget5Test, ShowsTheLookupStatesAndWhenTheProgramIsNotRunning) {
    ASSERT_NO_FATAL_FAILURE(startWidget());
    EXPECT_TRUE(showsSoon(QStringLiteral("Tarnwick is not running")));
    struct Case {
        const char* what;
        QByteArray settings;
        QByteArray reply;
        const char* shown;
        bool attention;
    };
    const QList<Case> cases = {
        {"lookups off", "[General]\nexternalLookups=false\n", kReply, "Lookups off", false},
        {"every service failed", "[General]\nexternalLookups=true\n", "<html>Bad Gateway</html>",
         "No answer from the lookup services", false},
        {"an unexpected address", "[General]\nwarnUnexpectedAddress=true\nexpectedCountries=DE\n",
         kReply, "203.0.113.7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double_.setReply(c.reply);
        QProcess* program = startProgram(c.settings);
        EXPECT_TRUE(showsSoon(QString::fromUtf8(c.shown), std::chrono::seconds(30)));
        const std::optional<Drawn> compact = tree_->find(
            [&](const Drawn& drawn) { return drawn.name == QString::fromUtf8(c.shown); });
        ASSERT_TRUE(compact.has_value());
        EXPECT_EQ(reddishPixels(compact->extents) > 0, c.attention);
        harness_.stop(program);
        EXPECT_TRUE(showsSoon(QStringLiteral("Tarnwick is not running")));
    }
}

// A click on a line of the popup copies its address: a local one by the widget, the external
// one by the running program.
TEST_F(PlasmaWidget5Test, APopupLineCopiesItsAddress) {
    QProcess* program = startProgram();
    ASSERT_NO_FATAL_FAILURE(startWidget());
    ASSERT_TRUE(showsSoon(QStringLiteral("203.0.113.7"), std::chrono::seconds(30)));
    const Drawn compact =
        *tree_->find([](const Drawn& drawn) { return drawn.name == "203.0.113.7"; });

    const QString local = QString::fromLatin1(DesktopHarness::kLocalAddress);
    std::optional<Drawn> line = openPopupAndFind(compact, local);
    ASSERT_TRUE(line.has_value()) << tree_->names().join(" | ").toStdString();
    clickAt(line->extents.center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return e2e::clipboard() == local; }))
        << "clipboard: " << e2e::clipboard().toStdString();

    line = openPopupAndFind(compact, QStringLiteral("203.0.113.7"));
    ASSERT_TRUE(line.has_value()) << tree_->names().join(" | ").toStdString();
    EXPECT_TRUE(tree_->shows(QStringLiteral("Organisation: Example Networks")));
    EXPECT_TRUE(tree_->shows(QStringLiteral("Location: Leeds, United Kingdom")));
    clickAt(line->extents.center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return e2e::clipboard() == "203.0.113.7"; }))
        << "clipboard: " << e2e::clipboard().toStdString();
    harness_.stop(widget_);
    harness_.stop(program);
}

// Hovering the address shows the organisation and the location in the panel's tooltip.
TEST_F(PlasmaWidget5Test, TheTooltipNamesTheOrganisationAndLocation) {
    QProcess* program = startProgram();
    ASSERT_NO_FATAL_FAILURE(startWidget());
    ASSERT_TRUE(showsSoon(QStringLiteral("203.0.113.7"), std::chrono::seconds(30)));
    const Drawn compact =
        *tree_->find([](const Drawn& drawn) { return drawn.name == "203.0.113.7"; });
    testsupport::runCommand(QStringLiteral("xdotool"),
                            {"mousemove", QString::number(compact.extents.center().x()),
                             QString::number(compact.extents.center().y())});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return tree_->shows(QStringLiteral("Example Networks\nLeeds, United Kingdom"));
    })) << tree_->names().join(" | ").toStdString();
    harness_.stop(widget_);
    harness_.stop(program);
}

// Without the program the popup offers to start it, and the started program is shown.
TEST_F(PlasmaWidget5Test, TheStartButtonStartsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(startWidget());
    ASSERT_TRUE(showsSoon(QStringLiteral("Tarnwick is not running")));
    const Drawn compact =
        *tree_->find([](const Drawn& drawn) { return drawn.name == "Tarnwick is not running"; });
    const std::optional<Drawn> button = openPopupAndFind(compact, QStringLiteral("Start Tarnwick"));
    ASSERT_TRUE(button.has_value()) << tree_->names().join(" | ").toStdString();
    clickAt(button->extents.center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return host_->hasOwner(kService); },
                                       std::chrono::seconds(30)));
    EXPECT_TRUE(showsSoon(QStringLiteral("203.0.113.7"), std::chrono::seconds(30)));
    // The harness did not start this program: it is stopped by the PID the bus gives for it.
    const QDBusMessage pid =
        host_->call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"),
                    QStringLiteral("GetConnectionUnixProcessID"), {kService});
    const qint64 started = pid.arguments().value(0).toLongLong();
    harness_.stop(widget_);
    if (started > 0) {
        ::kill(static_cast<pid_t>(started), SIGTERM);
    }
}

// The widget's own catalogue, in the languages it has. C.UTF-8: the only locale a minimal
// machine has, under which gettext still reads LANGUAGE.
TEST_F(PlasmaWidget5Test, SaysItInTheUsersLanguage) {
    const QList<std::pair<const char*, QString>> cases = {
        {"de", QStringLiteral("Tarnwick läuft nicht")},
        {"fr", QStringLiteral("Tarnwick n’est pas lancé")},
    };
    for (const auto& [language, text] : cases) {
        SCOPED_TRACE(language);
        qputenv("LANGUAGE", language);
        qputenv("LANG", "C.UTF-8");
        ASSERT_NO_FATAL_FAILURE(startWidget());
        qunsetenv("LANGUAGE");
        qunsetenv("LANG");
        EXPECT_TRUE(showsSoon(text));
        harness_.stop(widget_);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tree_->shows(text); }));
    }
}

}  // namespace
