// SPDX-License-Identifier: GPL-3.0-or-later
// The status area and GNOME Shell's AppIndicator extension, against python3-dbusmock serving
// org.gnome.Shell.Extensions on a private session bus.
#include "platform/linux/gnomeshell/GnomeShellStatusArea.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <optional>

#include <signal.h>

namespace {

using namespace std::chrono_literals;
using Extension = StatusAreaShell::Extension;

const QString kShell = QStringLiteral("org.gnome.Shell");
const QString kShellPath = QStringLiteral("/org/gnome/Shell");
const QString kExtensions = QStringLiteral("org.gnome.Shell.Extensions");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kDebianUuid = QStringLiteral("ubuntu-appindicators@ubuntu.com");
const QString kUpstreamUuid = QStringLiteral("appindicatorsupport@rgcjonas.gmail.com");

bool registered(const QString& name) {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

class GnomeShellStatusAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    }
    void TearDown() override {
        if (shell && shell->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(shell->processId()), SIGTERM);
            if (!shell->waitForFinished(5000)) {
                shell->kill();
                shell->waitForFinished(5000);
            }
        }
    }

    void startShell() {
        shell = std::make_unique<QProcess>();
        shell->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shell->start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                      kShell, kShellPath, kExtensions});
        ASSERT_TRUE(shell->waitForStarted(10000));
        ASSERT_TRUE(testsupport::waitUntil([] { return registered(kShell); }, 30s))
            << "the mock shell did not come up";
    }

    static void mockMethod(const QString& name, const QString& in, const QString& out,
                           const QString& code) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kShell, kShellPath, kMock, QStringLiteral("AddMethod"));
        call << kExtensions << name << in << out << code;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    }
    // extensions: a Python dict of uuid to state, as GNOME Shell lists them.
    static void listExtensions(const QString& extensions) {
        mockMethod(QStringLiteral("ListExtensions"), QString(), QStringLiteral("a{sa{sv}}"),
                   QStringLiteral("ret = dbus.Dictionary({u: dbus.Dictionary({'uuid': u, "
                                  "'state': dbus.Double(s)}, signature='sv') for u, s in "
                                  "%1.items()}, signature='sa{sv}')")
                       .arg(extensions));
    }
    // The uuids EnableExtension was called with.
    static QStringList enableCalls() {
        QDBusMessage call = QDBusMessage::createMethodCall(kShell, kShellPath, kMock,
                                                           QStringLiteral("GetMethodCalls"));
        call << QStringLiteral("EnableExtension");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        QStringList uuids;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "GetMethodCalls: " << qPrintable(reply.errorMessage());
            return uuids;
        }
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 timestamp = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> timestamp >> arguments;
            list.endStructure();
            uuids.append(arguments.value(0).toString());
        }
        list.endArray();
        return uuids;
    }

    static std::optional<Extension> find(GnomeShellStatusArea& area) {
        std::optional<Extension> found;
        area.findExtension([&](Extension e) { found = e; });
        EXPECT_FALSE(found.has_value()) << "answered before the event loop ran";
        EXPECT_TRUE(testsupport::waitUntil([&] { return found.has_value(); }, 10s));
        return found;
    }

    testsupport::PrivateSessionBus bus;
    std::unique_ptr<QProcess> shell;
};

TEST_F(GnomeShellStatusAreaTest, TheExtensionsStateAsTheShellListsIt) {
    startShell();
    GnomeShellStatusArea area(QStringLiteral("GNOME"));
    struct Case {
        const char* extensions;
        Extension expected;
    };
    const Case cases[] = {
        {"{}", Extension::Missing},
        {"{'other@example.org': 2}", Extension::Missing},
        {"{'ubuntu-appindicators@ubuntu.com': 2}", Extension::Off},
        {"{'appindicatorsupport@rgcjonas.gmail.com': 6}", Extension::Off},
        {"{'appindicatorsupport@rgcjonas.gmail.com': 1}", Extension::On},
        {"{'ubuntu-appindicators@ubuntu.com': 4}", Extension::Broken},
        {"{'ubuntu-appindicators@ubuntu.com': 3}", Extension::Broken},
        // One that can run is told of before one that cannot.
        {"{'appindicatorsupport@rgcjonas.gmail.com': 3, 'ubuntu-appindicators@ubuntu.com': 2}",
         Extension::Off},
    };
    for (const Case& c : cases) {
        listExtensions(QString::fromLatin1(c.extensions));
        EXPECT_EQ(find(area), c.expected) << c.extensions;
    }
}

TEST_F(GnomeShellStatusAreaTest, NothingIsNeededOutsideGnomeOrWithoutItsShell) {
    {
        // No shell on the bus.
        GnomeShellStatusArea area(QStringLiteral("ubuntu:GNOME"));
        EXPECT_EQ(find(area), Extension::NotNeeded);
    }
    startShell();
    listExtensions(QStringLiteral("{'ubuntu-appindicators@ubuntu.com': 2}"));
    for (const char* desktop : {"XFCE", "KDE", "", "GNOME-Flashback-Something", "LXQt"}) {
        GnomeShellStatusArea area(QString::fromLatin1(desktop));
        EXPECT_EQ(find(area), Extension::NotNeeded) << desktop;
    }
    for (const char* desktop : {"GNOME", "ubuntu:GNOME", "gnome", "GNOME-Classic:GNOME"}) {
        GnomeShellStatusArea area(QString::fromLatin1(desktop));
        EXPECT_EQ(find(area), Extension::Off) << desktop;
    }
}

TEST_F(GnomeShellStatusAreaTest, EnableAsksTheShellForTheInstalledExtension) {
    startShell();
    for (const QString& uuid : {kDebianUuid, kUpstreamUuid}) {
        listExtensions(QStringLiteral("{'%1': 2}").arg(uuid));
        mockMethod(QStringLiteral("EnableExtension"), QStringLiteral("s"), QStringLiteral("b"),
                   QStringLiteral("ret = True"));
        GnomeShellStatusArea area(QStringLiteral("GNOME"));
        ASSERT_EQ(find(area), Extension::Off);
        std::optional<bool> enabled;
        area.enableExtension([&](bool e) { enabled = e; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return enabled.has_value(); }));
        EXPECT_TRUE(*enabled);
        EXPECT_EQ(enableCalls().value(enableCalls().size() - 1), uuid);
    }
}

TEST_F(GnomeShellStatusAreaTest, AnEnableTheShellRefusesIsReported) {
    startShell();
    listExtensions(QStringLiteral("{'ubuntu-appindicators@ubuntu.com': 2}"));
    GnomeShellStatusArea area(QStringLiteral("GNOME"));
    ASSERT_EQ(find(area), Extension::Off);
    for (const char* code : {"ret = False",
                             "raise dbus.exceptions.DBusException('no', "
                             "name='org.gnome.Shell.Extensions.Error')"}) {
        mockMethod(QStringLiteral("EnableExtension"), QStringLiteral("s"), QStringLiteral("b"),
                   QString::fromLatin1(code));
        std::optional<bool> enabled;
        area.enableExtension([&](bool e) { enabled = e; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return enabled.has_value(); }));
        EXPECT_FALSE(*enabled) << code;
    }
}

TEST_F(GnomeShellStatusAreaTest, AWatcherThatComesIsTheStatusArea) {
    GnomeShellStatusArea area(QStringLiteral("GNOME"));
    int appeared = 0;
    QObject::connect(&area, &StatusAreaShell::statusAreaAppeared, [&] { ++appeared; });
    testsupport::serveEventsFor(200ms);
    EXPECT_FALSE(area.statusAreaPresent());

    QDBusConnection watcher =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("watcher"));
    ASSERT_TRUE(watcher.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return appeared == 1; }));
    EXPECT_TRUE(area.statusAreaPresent());

    // One there already counts from the bus's first answer.
    GnomeShellStatusArea later(QStringLiteral("GNOME"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return later.statusAreaPresent(); }));
    // The watcher goes (a shell restarted): the next one is told again.
    ASSERT_TRUE(watcher.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !area.statusAreaPresent(); }));
    ASSERT_TRUE(watcher.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return appeared == 2; }));
}

}  // namespace
