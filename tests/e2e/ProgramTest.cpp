// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program under Xvfb on a private session bus, in a network namespace of its own:
// what a status-area host sees of it, and what the user gets from it.
#include "tests/e2e/DesktopHarness.h"
#include "tests/e2e/LookupDouble.h"
#include "tests/e2e/ProgramProbe.h"
#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <signal.h>

#include <utility>

namespace {

using e2e::DesktopHarness;
using snitest::kMenuInterface;

const QString kMenuPath = QStringLiteral("/MenuBar");

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(harness_.enterNetwork(&why)) << why.toStdString();
        ASSERT_TRUE(harness_.startBus(&why)) << why.toStdString();
        registerSniTypes();
        host_ = std::make_unique<snitest::HostConnection>();
    }

    QDBusMessage menuCall(const QString& service, const QString& method,
                          const QVariantList& arguments) {
        return host_->call(service, kMenuPath, kMenuInterface, method, arguments);
    }
    void event(const QString& service, int id, const char* eventId) {
        menuCall(service, QStringLiteral("Event"),
                 {id, QString::fromLatin1(eventId), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    // The unique names of a process's connections to the bus.
    QStringList connectionsOf(qint64 pid) {
        const QString bus = QStringLiteral("org.freedesktop.DBus");
        const QString path = QStringLiteral("/org/freedesktop/DBus");
        QStringList connections;
        const QDBusMessage names = host_->call(bus, path, bus, QStringLiteral("ListNames"));
        for (const QString& name : names.arguments().value(0).toStringList()) {
            if (!name.startsWith(u':')) {
                continue;
            }
            const QDBusMessage owner =
                host_->call(bus, path, bus, QStringLiteral("GetConnectionUnixProcessID"), {name});
            if (owner.arguments().value(0).toLongLong() == pid) {
                connections.append(name);
            }
        }
        return connections;
    }

    DesktopHarness harness_;
    std::unique_ptr<snitest::HostConnection> host_;
};

TEST_F(ProgramTest, AltRevealsTheDetailsClosingHidesThemAndAClickCopies) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    QProcess* program = harness_.startTarnwick();
    const QString item = e2e::waitForRegisteredItem(*host_, *program);
    ASSERT_FALSE(item.isEmpty()) << harness_.log("tarnwick").toStdString();
    // On X11 too, Qt's platform pieces share the program's one connection.
    EXPECT_EQ(connectionsOf(program->processId()), QStringList{item});

    const QString address = QString::fromLatin1(DesktopHarness::kLocalAddress);
    const QString detail =
        QStringLiteral("Interface Name: ") + QString::fromLatin1(DesktopHarness::kInterface);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return e2e::findLine(host_->layout(item), address).found; }));
    EXPECT_TRUE(e2e::findLine(host_->layout(item), detail).hidden);

    // Alt held by one xdotool process for the whole check; the open logic reads it.
    QProcess* alt = harness_.start(QStringLiteral("xdotool-alt"), QStringLiteral("xdotool"),
                                   {"keydown", "Alt_L", "sleep", "30", "keyup", "Alt_L"});
    const bool revealed = testsupport::waitUntil([&] {
        menuCall(item, QStringLiteral("AboutToShow"), {0});
        if (!e2e::findLine(host_->layout(item), detail).hidden) {
            return true;
        }
        // Alt was not down yet: this opening is over, try another.
        event(item, 0, "closed");
        return false;
    });
    harness_.stop(alt);
    testsupport::runCommand(QStringLiteral("xdotool"), {"keyup", "Alt_L"});
    ASSERT_TRUE(revealed) << "the detail line never showed";

    event(item, 0, "closed");
    EXPECT_TRUE(e2e::findLine(host_->layout(item), detail).hidden);

    // An opening without Alt reveals nothing.
    menuCall(item, QStringLiteral("AboutToShow"), {0});
    EXPECT_TRUE(e2e::findLine(host_->layout(item), detail).hidden);
    event(item, 0, "closed");

    event(item, e2e::findLine(host_->layout(item), address).id, "clicked");
    EXPECT_TRUE(testsupport::waitUntil([&] { return e2e::clipboard() == address; }))
        << "clipboard: " << e2e::clipboard().toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
}

// What the window manager shows: Qt appends the application's display name to a window's
// title, so the name must not be in the title already.
TEST_F(ProgramTest, ThePreferencesWindowNamesTheProgramOnce) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    QProcess* program = harness_.startTarnwick();
    const QString item = e2e::waitForRegisteredItem(*host_, *program);
    ASSERT_FALSE(item.isEmpty()) << harness_.log("tarnwick").toStdString();

    const e2e::MenuLine preferences =
        e2e::findLine(host_->layout(item), QStringLiteral("Preferences…"));
    ASSERT_TRUE(preferences.found);
    event(item, preferences.id, "clicked");
    QString window;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const testsupport::CommandResult search = testsupport::runCommand(
            QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "Preferences"});
        window = QString::fromUtf8(search.output).section(QLatin1Char('\n'), 0, 0).trimmed();
        return search.exitCode == 0 && !window.isEmpty();
    })) << harness_.log("tarnwick").toStdString();
    const testsupport::CommandResult name =
        testsupport::runCommand(QStringLiteral("xdotool"), {"getwindowname", window});
    EXPECT_EQ(name.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(name.output).trimmed(), QStringLiteral("Preferences — Tarnwick"));
}

// The session's language decides the menu's: a German and a French session read their own
// titles over the bus, and a session in a language without a translation reads English.
TEST_F(ProgramTest, TheMenuSpeaksTheSessionsLanguage) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    snitest::Watcher watcher;
    QString why;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    const struct {
        const char* locale;
        QStringList titles;
    } cases[] = {
        {"de_DE.UTF-8",
         {"Lokale IP-Adressen", "Aktualisieren", "Einstellungen…", "Tarnwick beenden"}},
        {"fr_FR.UTF-8", {"Adresses IP locales", "Actualiser", "Préférences…", "Quitter Tarnwick"}},
        {"fi_FI.UTF-8", {"Local IP Addresses", "Refresh", "Preferences…", "Quit Tarnwick"}},
    };
    const QByteArray lcAll = qgetenv("LC_ALL");
    const QByteArray language = qgetenv("LANGUAGE");
    for (const auto& c : cases) {
        // The locale's name alone tells Qt the language; it need not be installed.
        qputenv("LC_ALL", c.locale);
        qunsetenv("LANGUAGE");
        QProcess* program = harness_.startTarnwick(QString::fromLatin1(c.locale));
        const QString item = e2e::waitForRegisteredItem(*host_, *program);
        ASSERT_FALSE(item.isEmpty()) << harness_.log(QString::fromLatin1(c.locale)).toStdString();
        const DBusMenuLayoutItem layout = host_->layout(item);
        for (const QString& title : c.titles) {
            EXPECT_TRUE(e2e::findLine(layout, title).found)
                << c.locale << ": " << title.toStdString();
        }
        harness_.stop(program);
        ASSERT_TRUE(testsupport::waitUntil([&] { return host_->registeredItems().isEmpty(); }));
    }
    lcAll.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", lcAll);
    language.isNull() ? qunsetenv("LANGUAGE") : qputenv("LANGUAGE", language);
}

TEST_F(ProgramTest, SecondInstanceExitsAndLeavesTheFirstAlone) {
    // No display is needed for this: both run offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    snitest::Watcher watcher;
    QString why;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    QProcess* first = harness_.startTarnwick(QStringLiteral("first"));
    const QString item = e2e::waitForRegisteredItem(*host_, *first);
    ASSERT_FALSE(item.isEmpty()) << harness_.log("first").toStdString();
    const QString owner = e2e::nameOwner(*host_, QStringLiteral("org.tarnwick.Tarnwick"));
    ASSERT_FALSE(owner.isEmpty());
    // One connection carries the claim, the item and everything else the program does.
    EXPECT_EQ(owner, item);
    EXPECT_EQ(connectionsOf(first->processId()), QStringList{item});

    QProcess* second = harness_.startTarnwick(QStringLiteral("second"));
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    const QString said = harness_.log("second").trimmed();
    EXPECT_EQ(said.count(QLatin1Char('\n')), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("already running"))) << said.toStdString();

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(e2e::nameOwner(*host_, QStringLiteral("org.tarnwick.Tarnwick")), owner);
    EXPECT_EQ(host_->registeredItems(), QStringList{item});
    EXPECT_FALSE(host_->layout(item).children.isEmpty());
}

TEST_F(ProgramTest, WithoutAWatcherTheIconGoesIntoTheXEmbedTray) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    harness_.start(QStringLiteral("trayer"), QStringLiteral("trayer"),
                   {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "160",
                    "--height", "32", "--SetDockType", "false", "--SetPartialStrut", "false",
                    "--transparent", "false", "--tint", "0xdddddd"});
    ASSERT_TRUE(testsupport::waitUntil([] { return e2e::trayManagerPresent(); }));
    QProcess* program = harness_.startTarnwick();
    // Qt's tray icon window, embedded (so mapped) in the tray, at panel size.
    std::optional<QRect> icon;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        icon = e2e::visibleWindowOfClass(QStringLiteral("tarnwick"));
        return icon.has_value();
    })) << harness_.log("tarnwick").toStdString();
    if (icon) {
        EXPECT_LE(icon->width(), 64);
        EXPECT_LE(icon->height(), 64);
        EXPECT_LE(icon->y() + icon->height(), 40);
    }
    EXPECT_FALSE(harness_.log("tarnwick").contains(QStringLiteral("no status area")));
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(ProgramTest, AnXEmbedTrayAppearingLaterGetsTheIcon) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    QProcess* program = harness_.startTarnwick();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return harness_.log("tarnwick").contains(QStringLiteral("no status area"));
    })) << harness_.log("tarnwick").toStdString();
    EXPECT_FALSE(e2e::visibleWindowOfClass(QStringLiteral("tarnwick")).has_value());
    harness_.start(QStringLiteral("trayer"), QStringLiteral("trayer"),
                   {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "160",
                    "--height", "32", "--SetDockType", "false", "--SetPartialStrut", "false"});
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return e2e::visibleWindowOfClass(QStringLiteral("tarnwick")).has_value();
    })) << harness_.log("tarnwick").toStdString();
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(ProgramTest, WithNoStatusAreaItSaysSoOnceAndWaitsForOne) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    QProcess* program = harness_.startTarnwick();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return harness_.log("tarnwick").contains(QStringLiteral("no status area"));
    })) << harness_.log("tarnwick").toStdString();
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    EXPECT_FALSE(e2e::waitForRegisteredItem(*host_, *program).isEmpty());
    EXPECT_EQ(harness_.log("tarnwick").count(QStringLiteral("no status area")), 1)
        << harness_.log("tarnwick").toStdString();
}

// A logout (SIGHUP, SIGTERM) or Ctrl+C (SIGINT) ends the program as "Quit Tarnwick" does: exit
// status 0, nothing of its own left in the runtime directory, the settings as they were.
TEST_F(ProgramTest, TerminationSignalsQuitCleanly) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    const QString settingsPath =
        harness_.path(QStringLiteral("home/.config/tarnwick/tarnwick.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath).path()));
    const QByteArray settings = "[General]\ndisplayNotifications=true\nshowIpAddress=false\n";
    {
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    // The icon is read from the bundle: nothing of the program's own is left in the runtime
    // directory.
    const QDir runtime(harness_.path(QStringLiteral("runtime")));
    const QStringList ours{QStringLiteral("tarnwick*")};

    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"},
                                       std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        QProcess* program = harness_.startTarnwick(QStringLiteral("tarnwick-") + name);
        ASSERT_FALSE(e2e::waitForRegisteredItem(*host_, *program).isEmpty())
            << harness_.log(QStringLiteral("tarnwick-") + name).toStdString();

        ::kill(static_cast<pid_t>(program->processId()), signal);
        ASSERT_TRUE(program->waitForFinished(20000));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);
        EXPECT_EQ(runtime.entryList(ours, QDir::AllEntries | QDir::Hidden), QStringList());
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), settings);
    }
}

// Over ssh or from a text console: one line saying what is missing, and status 1.
TEST_F(ProgramTest, WithoutADisplayItSaysWhatIsMissingAndExits1) {
    struct Case {
        const char* name;
        const char* display;  // nullptr: unset
        const char* line;
    };
    // No X server answers on this display in the test's namespaces.
    const Case cases[] = {
        {"neither variable", nullptr,
         "tarnwick: no graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a display nobody serves", ":87", "tarnwick: cannot open the display (DISPLAY=:87)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        if (c.display) {
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(DesktopHarness::tarnwickPath(), {});
        ASSERT_TRUE(program.waitForFinished(20000));
        const QByteArray errors = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << errors.toStdString();
        EXPECT_EQ(errors.trimmed().split('\n').constLast(), QByteArray(c.line))
            << errors.toStdString();
    }
}

}  // namespace

namespace {

bool writeSettings(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// logind's PrepareForSleep(start), sent by the stand-in through its mock interface.
bool prepareForSleep(QDBusConnection& systemBus, bool start) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep")
         << QStringLiteral("b") << QVariantList{QVariant::fromValue(QDBusVariant(start))};
    return systemBus.call(call).type() == QDBusMessage::ReplyMessage;
}

// The Notify calls the stand-in notification server had.
int notifyCallsOn(QDBusConnection& session) {
    QDBusMessage calls = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
    calls << QStringLiteral("Notify");
    const QDBusMessage reply = session.call(calls);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << reply.errorMessage().toStdString();
        return -1;
    }
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    int notified = 0;
    list.beginArray();
    while (!list.atEnd()) {
        QVariant entry;
        list >> entry;
        ++notified;
    }
    list.endArray();
    return notified;
}

// A suspend and resume from the stand-in logind on a private system bus: the program asks the
// double once more, and the same address again sends no notification.
TEST_F(ProgramTest, AResumeLooksTheAddressUpOnceAndTellsNoChange) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why)) << why.toStdString();
    e2e::LookupDouble lookup(harness_);
    ASSERT_TRUE(lookup.start(&why)) << why.toStdString();
    lookup.setReply(R"({"ip":"203.0.113.7","organisation":"Example Networks"})");
    ASSERT_TRUE(writeSettings(harness_.path("home/.config/tarnwick/tarnwick.conf"),
                              "[General]\ndisplayNotifications=true\n"));

    // Made the system bus of what is started from here on.
    testsupport::PrivateSessionBus systemBus(testsupport::PrivateSessionBus::Callers::ThisUser,
                                             testsupport::PrivateSessionBus::Role::System);
    ASSERT_TRUE(systemBus.start(&why)) << why.toStdString();
    const QString connectionName = QStringLiteral("resume-test-system");
    QDBusConnection system = QDBusConnection::connectToBus(systemBus.address(), connectionName);
    ASSERT_TRUE(system.isConnected());
    QProcess* logind = harness_.start(QStringLiteral("logind"), QStringLiteral("/usr/bin/python3"),
                                      {"-m", "dbusmock", "--system", "--template", "logind"});
    QProcess* notifications =
        harness_.start(QStringLiteral("notifications"), QStringLiteral("/usr/bin/python3"),
                       {"-m", "dbusmock", "--session", "--template", "notification_daemon"});
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return system.interface()
                       ->isServiceRegistered(QStringLiteral("org.freedesktop.login1"))
                       .value() &&
                   host_->bus()
                       .interface()
                       ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                       .value();
        },
        std::chrono::seconds(30)))
        << harness_.log("logind").toStdString() << harness_.log("notifications").toStdString();

    const auto notifyCalls = [this] { return notifyCallsOn(host_->bus()); };

    snitest::Watcher watcher;
    ASSERT_TRUE(watcher.start(*host_, &why)) << why.toStdString();
    QProcess* program = harness_.startTarnwick();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return lookup.answered() == 1; }, std::chrono::seconds(30)))
        << harness_.log("tarnwick").toStdString();

    ASSERT_TRUE(prepareForSleep(system, true));
    ASSERT_TRUE(prepareForSleep(system, false));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return lookup.answered() == 2; }, std::chrono::seconds(30)))
        << "no lookup after the resume: " << harness_.log("tarnwick").toStdString();
    // Past another settling: nothing more is asked.
    testsupport::serveEventsFor(std::chrono::seconds(3));
    EXPECT_EQ(lookup.requests(), 2);

    EXPECT_EQ(notifyCalls(), 0) << "the same address was told as a change";

    // A network that gives another address after the resume: that is told, once.
    lookup.setReply(R"({"ip":"198.51.100.4","organisation":"Example Networks"})");
    ASSERT_TRUE(prepareForSleep(system, true));
    ASSERT_TRUE(prepareForSleep(system, false));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return lookup.answered() == 3; }, std::chrono::seconds(30)));
    EXPECT_TRUE(testsupport::waitUntil([&] { return notifyCalls() == 1; }));
    EXPECT_EQ(program->state(), QProcess::Running);

    // Before the bus goes.
    harness_.stop(program);
    harness_.stop(logind);
    harness_.stop(notifications);
    QDBusConnection::disconnectFromBus(connectionName);
}

// Where a host asks for the menu by Activate or ContextMenu instead of opening the exported one,
// and with no host at all for any caller on the bus, the program pops its own menu up. A real
// click on one of its lines, the first input the program has had, chooses that line.
struct OwnMenuCase {
    const char* method;
    const char* line;    // "address": the local address's line
    const char* window;  // the title of the window the line opens, if it opens one
};

void PrintTo(const OwnMenuCase& c, std::ostream* out) {
    *out << c.method << " " << c.line;
}

class OwnMenuTest : public ProgramTest, public ::testing::WithParamInterface<OwnMenuCase> {};

TEST_P(OwnMenuTest, TheFirstClickInThePoppedUpMenuChoosesTheLine) {
    QString why;
    ASSERT_TRUE(harness_.startDisplay(&why, QStringLiteral("640x400x24"))) << why.toStdString();
    QProcess* program = harness_.startTarnwick();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return harness_.log("tarnwick").contains(QStringLiteral("no status area"));
    })) << harness_.log("tarnwick").toStdString();
    // No watcher: the item is still on the bus, under the program's one connection.
    const QString service = e2e::nameOwner(*host_, QStringLiteral("org.tarnwick.Tarnwick"));
    ASSERT_FALSE(service.isEmpty());
    const QString address = QString::fromLatin1(DesktopHarness::kLocalAddress);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return e2e::findLine(host_->layout(service), address).found; }));
    const QString line =
        GetParam().line == std::string("address") ? address : QString::fromUtf8(GetParam().line);
    const int index = e2e::drawnLineIndex(host_->layout(service), line);
    ASSERT_GE(index, 0);
    const qsizetype drawn =
        e2e::drawnLineIndex(host_->layout(service), QStringLiteral("Quit Tarnwick")) + 1;

    // Where a host would name its icon; the pointer is elsewhere.
    const QDBusMessage reply =
        host_->call(service, QStringLiteral("/StatusNotifierItem"), snitest::kItemInterface,
                    QString::fromLatin1(GetParam().method), {100, 40});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    std::optional<QRect> menu;
    QList<QRect> lines;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        menu = e2e::visibleWindowOfClass(QStringLiteral("tarnwick"));
        lines = menu ? e2e::drawnMenuLines(*menu) : QList<QRect>();
        // Drawn whole: every line up to the last one, Quit.
        return lines.size() == drawn;
    })) << "no menu drawn";
    const QPoint at(lines.at(index).left() + 30, lines.at(index).center().y());
    testsupport::runCommand(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()),
                                                        QString::number(at.y()), "click", "1"});

    if (!GetParam().window) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return e2e::clipboard() == address; },
                                           std::chrono::seconds(10)))
            << "clipboard: " << e2e::clipboard().toStdString();
    } else {
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                return testsupport::runCommand(QStringLiteral("xdotool"),
                                               {"search", "--onlyvisible", "--name",
                                                QString::fromUtf8(GetParam().window)})
                           .exitCode == 0;
            },
            std::chrono::seconds(10)))
            << "no window opened";
    }
    EXPECT_EQ(program->state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Methods, OwnMenuTest,
                         ::testing::Values(OwnMenuCase{"Activate", "address", nullptr},
                                           OwnMenuCase{"Activate", "Preferences…", "Preferences"},
                                           OwnMenuCase{"ContextMenu", "address", nullptr},
                                           OwnMenuCase{"ContextMenu", "Preferences…",
                                                       "Preferences"}),
                         [](const ::testing::TestParamInfo<OwnMenuCase>& param) {
                             return std::string(param.param.method) +
                                    (param.param.window ? "OpensPreferences" : "CopiesTheAddress");
                         });

}  // namespace
