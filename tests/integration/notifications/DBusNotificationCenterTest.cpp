// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notification centre against python3-dbusmock's notification daemon on a private
// session bus, read back through the mock's own interface.
#include "externaladdress/CopyAction.h"
#include "platform/linux/notifications/DBusNotificationCenter.h"
#include "platform/linux/notifications/NotificationIcon.h"
#include "platform/linux/system/PlistBundle.h"
#include "tests/fakes/Fakes.h"
#include "tests/support/SessionBus.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <ostream>

#include <signal.h>

namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDesktopEntry = QStringLiteral("org.tarnwick.Tarnwick");
const QString kThemeIcon = QStringLiteral("org.tarnwick.Tarnwick");

const NotificationContent kContent{
    QStringLiteral("Your external IP address has changed"),
    QStringLiteral("Your IP address is now <a href=\"https://x.test\">x</a> & co. "
                   "It was previously 198.51.100.4."),
};

// The D-Bus types are checked through the Qt types they arrive as, by name.
QByteArray typeName(const QVariant& value) {
    return value.metaType().name();
}
template <typename T>
QByteArray typeName() {
    return QMetaType::fromType<T>().name();
}

// Every ActionInvoked the bus brings to this process, whoever sent it.
class ActionSpy : public QObject {
    Q_OBJECT
public:
    QStringList heard;
public Q_SLOTS:
    void onActionInvoked(uint id, const QString& key) {
        heard.append(QString::number(id) + QLatin1Char(':') + key);
    }
};

// The arguments of one Notify call as the server received them.
struct NotifyCall {
    QVariantList arguments;
};

class DBusNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(bus.start(&why)) << qPrintable(why);
    }

    void TearDown() override {
        if (server && server->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(server->processId()), SIGTERM);
            if (!server->waitForFinished(5000)) {
                server->kill();
                server->waitForFinished(5000);
            }
        }
    }

    // capabilities: nothing for the template's own list (which offers body-markup).
    void startServer(const std::optional<QString>& capabilities) {
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                              QStringLiteral("--session"), QStringLiteral("--template"),
                              QStringLiteral("notification_daemon")};
        if (capabilities) {
            arguments << QStringLiteral("-p")
                      << QStringLiteral(R"({"capabilities": "%1"})").arg(*capabilities);
        }
        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(QStringLiteral("/usr/bin/python3"), arguments);
        ASSERT_TRUE(server->waitForStarted(10000));
        ASSERT_TRUE(testsupport::waitUntil(
            [] {
                return QDBusConnection::sessionBus()
                    .interface()
                    ->isServiceRegistered(kService)
                    .value();
            },
            30s))
            << "the notification server did not come up";
    }

    static QList<NotifyCall> notifyCalls() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("GetMethodCalls"));
        call << QStringLiteral("Notify");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        QList<NotifyCall> calls;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "GetMethodCalls: " << qPrintable(reply.errorMessage());
            return calls;
        }
        // a(tav): a timestamp and the arguments of each call.
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            NotifyCall notify;
            quint64 timestamp = 0;
            list.beginStructure();
            list >> timestamp >> notify.arguments;
            list.endStructure();
            calls.append(notify);
        }
        list.endArray();
        return calls;
    }

    // Checks every argument of one Notify call, with its D-Bus type.
    static void expectNotify(const NotifyCall& call, const QString& body) {
        const QVariantList& a = call.arguments;
        ASSERT_EQ(a.size(), 8);
        EXPECT_EQ(typeName(a[0]), typeName<QString>());
        EXPECT_EQ(a[0].toString(), QStringLiteral("Tarnwick"));
        EXPECT_EQ(typeName(a[1]), typeName<uint>());
        EXPECT_EQ(a[1].toUInt(), 0u) << "replaces nothing";
        EXPECT_EQ(typeName(a[2]), typeName<QString>());
        EXPECT_EQ(a[2].toString(), kThemeIcon) << "the program's icon";
        EXPECT_EQ(a[3].toString(), kContent.title);
        EXPECT_EQ(a[4].toString(), body);
        EXPECT_EQ(a[5].toStringList(), QStringList()) << "no actions";
        const QVariantMap hints = qdbus_cast<QVariantMap>(a[6]);
        EXPECT_EQ(hints.keys(),
                  (QStringList{QStringLiteral("desktop-entry"), QStringLiteral("suppress-sound")}));
        EXPECT_EQ(typeName(hints.value(QStringLiteral("desktop-entry"))), typeName<QString>());
        EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("org.tarnwick.Tarnwick"));
        EXPECT_EQ(typeName(hints.value(QStringLiteral("suppress-sound"))), typeName<bool>());
        EXPECT_TRUE(hints.value(QStringLiteral("suppress-sound")).toBool());
        EXPECT_EQ(typeName(a[7]), typeName<int>());
        EXPECT_EQ(a[7].toInt(), -1) << "the server decides how long";
    }

    void stopServer() {
        ::kill(static_cast<pid_t>(server->processId()), SIGTERM);
        ASSERT_TRUE(server->waitForFinished(10000));
        ASSERT_TRUE(testsupport::waitUntil(
            [] {
                return !QDBusConnection::sessionBus()
                            .interface()
                            ->isServiceRegistered(kService)
                            .value();
            },
            20s));
    }

    // A signal of org.freedesktop.Notifications sent by the server itself. The call returns
    // after the signal has left: what this process gets later was sent after it.
    static void emitFromServer(const QString& name, const QString& signature,
                               const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("EmitSignal"));
        call << kService << name << signature << QVariant(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    }
    static void actionFromServer(uint id, const QString& key) {
        emitFromServer(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                       {QVariant::fromValue(id), key});
    }

    // A change notification whose Copy copies address onto the fake pasteboard.
    NotificationContent withCopy(const QString& address) {
        NotificationContent content = kContent;
        content.action = copyAction(&pasteboard, address, QStringLiteral("Copy"));
        return content;
    }

    // Posts the notifications and waits until the server has answered each.
    void post(DBusNotificationCenter& center, const QList<NotificationContent>& contents) {
        const qsizetype before = notifyCalls().size();
        for (const NotificationContent& content : contents) {
            center.addRequest(QStringLiteral("A"), content);
        }
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return notifyCalls().size() >= before + contents.size(); }, 20s));
        // The replies came before the answer to GetMethodCalls; they are read here.
        testsupport::serveEventsFor(100ms);
    }

    testsupport::PrivateSessionBus bus;
    std::unique_ptr<QProcess> server;
    FakePasteboard pasteboard;
};

struct MarkupCase {
    const char* name;
    std::optional<QString> capabilities;
    QString body;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const MarkupCase& c, std::ostream* os) {
    *os << c.name;
}

class DBusNotificationMarkupTest : public DBusNotificationCenterTest,
                                   public ::testing::WithParamInterface<MarkupCase> {};

TEST_P(DBusNotificationMarkupTest, NotifyCarriesExactlyTheContent) {
    startServer(GetParam().capabilities);
    DBusNotificationCenter center(QStringLiteral("Tarnwick"), kDesktopEntry, kThemeIcon);
    center.addRequest(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), kContent);

    QList<NotifyCall> calls;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !(calls = notifyCalls()).isEmpty(); }, 20s));
    testsupport::serveEventsFor(200ms);
    calls = notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    expectNotify(calls[0], GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DBusNotificationMarkupTest,
    ::testing::Values(
        MarkupCase{
            "WithBodyMarkup", std::nullopt,
            QStringLiteral("Your IP address is now &lt;a href=\"https://x.test\"&gt;x&lt;/a&gt; "
                           "&amp; co. It was previously 198.51.100.4.")},
        MarkupCase{"PlainBody", QStringLiteral("body"), kContent.body}),
    [](const ::testing::TestParamInfo<MarkupCase>& test) { return std::string(test.param.name); });

TEST_F(DBusNotificationCenterTest, EveryRequestIsANewNotification) {
    startServer(std::nullopt);
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    const NotificationContent second{kContent.title, QStringLiteral("second")};
    center.addRequest(QStringLiteral("A"), kContent);
    center.addRequest(QStringLiteral("B"), second);

    QList<NotifyCall> calls;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (calls = notifyCalls()).size() >= 2; }, 20s));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].arguments.value(1).toUInt(), 0u);
    EXPECT_EQ(calls[1].arguments.value(1).toUInt(), 0u);
    EXPECT_EQ(calls[1].arguments.value(4).toString(), QStringLiteral("second"));
}

TEST_F(DBusNotificationCenterTest, WithoutAServerNothingHappensAndNothingIsLogged) {
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            messages.append(message);
        });
    {
        DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                      QStringLiteral("org.tarnwick.Tarnwick"));
        center.addRequest(QStringLiteral("A"), kContent);
        testsupport::serveEventsFor(500ms);
    }
    testsupport::serveEventsFor(200ms);
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, QStringList());
}

TEST_F(DBusNotificationCenterTest, AuthorizationIsGrantedLater) {
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    int calls = 0;
    bool granted = false;
    center.requestAuthorization(NotificationCenter::Alert, [&](bool g, const QString&) {
        ++calls;
        granted = g;
    });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return calls > 0; }));
    testsupport::serveEventsFor(50ms);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(granted);
}

struct ActionsCase {
    const char* name;
    QString capabilities;
    QStringList actions;  // as Notify carries them
};

void PrintTo(const ActionsCase& c, std::ostream* os) {
    *os << c.name;
}

class DBusNotificationActionsTest : public DBusNotificationCenterTest,
                                    public ::testing::WithParamInterface<ActionsCase> {};

TEST_P(DBusNotificationActionsTest, CopyIsOfferedOnlyWhereTheServerShowsActions) {
    startServer(GetParam().capabilities);
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    post(center, {withCopy(QStringLiteral("203.0.113.7"))});
    const QList<NotifyCall> calls = notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    ASSERT_EQ(calls[0].arguments.size(), 8);
    EXPECT_EQ(calls[0].arguments[5].toStringList(), GetParam().actions);

    // Only a shown button can be picked.
    actionFromServer(1, QStringLiteral("copy"));
    testsupport::serveEventsFor(100ms);
    EXPECT_EQ(pasteboard.contents.has_value(), !GetParam().actions.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DBusNotificationActionsTest,
    ::testing::Values(ActionsCase{"WithActions",
                                  QStringLiteral("body actions"),
                                  {QStringLiteral("copy"), QStringLiteral("Copy")}},
                      ActionsCase{"WithoutActions", QStringLiteral("body body-markup"), {}}),
    [](const ::testing::TestParamInfo<ActionsCase>& test) { return std::string(test.param.name); });

TEST_F(DBusNotificationCenterTest, ANotificationWithoutAnActionHasNoButton) {
    startServer(QStringLiteral("body actions"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    post(center, {kContent});
    EXPECT_EQ(notifyCalls().value(0).arguments.value(5).toStringList(), QStringList());
}

TEST_F(DBusNotificationCenterTest, ActionInvokedCopiesThatNotificationsAddressOnly) {
    startServer(QStringLiteral("body actions"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    // The template numbers notifications from 1.
    post(center,
         {withCopy(QStringLiteral("198.51.100.4")), withCopy(QStringLiteral("203.0.113.7"))});

    actionFromServer(3, QStringLiteral("copy"));     // another program's notification
    actionFromServer(1, QStringLiteral("default"));  // the body clicked
    actionFromServer(2, QStringLiteral("copy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.contents.has_value(); }, 10s));
    EXPECT_EQ(pasteboard.operations, (QStringList{QStringLiteral("set:203.0.113.7")}));

    actionFromServer(1, QStringLiteral("copy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.operations.size() == 2; }, 10s));
    EXPECT_EQ(pasteboard.contents, QStringLiteral("198.51.100.4"));
}

TEST_F(DBusNotificationCenterTest, AClosedNotificationsActionIsForgotten) {
    startServer(QStringLiteral("body actions"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    post(center,
         {withCopy(QStringLiteral("198.51.100.4")), withCopy(QStringLiteral("203.0.113.7"))});
    emitFromServer(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
                   {QVariant::fromValue(1u), QVariant::fromValue(2u)});
    actionFromServer(1, QStringLiteral("copy"));
    actionFromServer(2, QStringLiteral("copy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.contents.has_value(); }, 10s));
    testsupport::serveEventsFor(100ms);
    EXPECT_EQ(pasteboard.operations, (QStringList{QStringLiteral("set:203.0.113.7")}));
}

TEST_F(DBusNotificationCenterTest, OnlyTheOldestOfManyNotificationsIsForgotten) {
    startServer(QStringLiteral("body actions"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    // The server never says these closed: one more than are kept. The first is answered before
    // the rest are sent, so that none waits for the server's capabilities.
    post(center, {withCopy(QStringLiteral("192.0.2.1"))});
    QList<NotificationContent> contents;
    for (int i = 2; i <= 17; ++i) {
        contents.append(withCopy(QStringLiteral("192.0.2.%1").arg(i)));
    }
    post(center, contents);
    actionFromServer(1, QStringLiteral("copy"));
    actionFromServer(2, QStringLiteral("copy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.contents.has_value(); }, 10s));
    testsupport::serveEventsFor(100ms);
    EXPECT_EQ(pasteboard.operations, (QStringList{QStringLiteral("set:192.0.2.2")}));
}

TEST_F(DBusNotificationCenterTest, AnActionSentByAnotherClientDoesNothing) {
    startServer(QStringLiteral("body actions"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    post(center, {withCopy(QStringLiteral("203.0.113.7"))});
    // Listening to anyone's ActionInvoked, so that the bus brings the forgeries to this
    // process: the centre itself must tell them apart.
    ActionSpy spy;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(QString(), kPath, kService,
                                                      QStringLiteral("ActionInvoked"), &spy,
                                                      SLOT(onActionInvoked(uint, QString))));
    testsupport::serveEventsFor(100ms);

    {
        QDBusConnection intruder =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("intruder"));
        ASSERT_TRUE(intruder.isConnected());
        QDBusMessage broadcast =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        broadcast << 1u << QStringLiteral("copy");
        QDBusMessage targeted =
            QDBusMessage::createTargetedSignal(QDBusConnection::sessionBus().baseService(), kPath,
                                               kService, QStringLiteral("ActionInvoked"));
        targeted << 1u << QStringLiteral("copy");
        ASSERT_TRUE(intruder.send(broadcast));
        ASSERT_TRUE(intruder.send(targeted));
        ASSERT_TRUE(testsupport::waitUntil([&] { return spy.heard.size() >= 2; }, 10s));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
    EXPECT_EQ(pasteboard.operations, QStringList()) << "a forged action copied";

    // The server's own still does.
    actionFromServer(1, QStringLiteral("copy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.contents.has_value(); }, 10s));
    EXPECT_EQ(pasteboard.contents, QStringLiteral("203.0.113.7"));
}

TEST_F(DBusNotificationCenterTest, ANewServerIsAskedWhatItOffers) {
    startServer(QStringLiteral("body"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    post(center, {withCopy(QStringLiteral("203.0.113.7"))});
    EXPECT_EQ(notifyCalls().value(0).arguments.value(5).toStringList(), QStringList());

    stopServer();
    startServer(QStringLiteral("body actions"));
    post(center, {withCopy(QStringLiteral("203.0.113.7"))});
    EXPECT_EQ(notifyCalls().value(0).arguments.value(5).toStringList(),
              (QStringList{QStringLiteral("copy"), QStringLiteral("Copy")}));
    actionFromServer(1, QStringLiteral("copy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.contents.has_value(); }, 10s));
}

TEST_F(DBusNotificationCenterTest, TheIdsOfAServerThatWentAreForgotten) {
    startServer(QStringLiteral("body actions"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"),
                                  QStringLiteral("org.tarnwick.Tarnwick"));
    post(center, {withCopy(QStringLiteral("198.51.100.4"))});
    stopServer();
    startServer(QStringLiteral("body actions"));
    // The new server's first notification is not the old one's, though both are number 1.
    actionFromServer(1, QStringLiteral("copy"));
    post(center, {withCopy(QStringLiteral("203.0.113.7"))});
    actionFromServer(1, QStringLiteral("copy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.contents.has_value(); }, 10s));
    testsupport::serveEventsFor(100ms);
    EXPECT_EQ(pasteboard.operations, (QStringList{QStringLiteral("set:203.0.113.7")}));
}

// The program's icon: by name where a theme has it, else the bundle's own picture by URI.
class NotificationIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        savedDataDirs_ = qgetenv("XDG_DATA_DIRS");
        ASSERT_TRUE(dataDirs_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataDirs_.filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_DIRS",
                QFile::encodeName(dataDirs_.filePath(QStringLiteral("local")) + QLatin1Char(':') +
                                  dataDirs_.filePath(QStringLiteral("system"))));
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedDataHome_);
        qputenv("XDG_DATA_DIRS", savedDataDirs_);
    }
    void put(const QString& relativePath) {
        const QString path = dataDirs_.filePath(relativePath);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    static BundleImage builtIcon() {
        return PlistBundle(QStringLiteral(TARNWICK_TEST_BUILD_DIR "/Tarnwick.app"))
            .imageNamed(QStringLiteral("Icon"));
    }
    static QString builtIconUri() {
        const QString file =
            QStringLiteral(TARNWICK_TEST_BUILD_DIR "/Tarnwick.app/Contents/Resources/Icon-48.png");
        EXPECT_TRUE(QFileInfo(file).isFile()) << qPrintable(file);
        return QUrl::fromLocalFile(file).toString();
    }

    QTemporaryDir dataDirs_;
    QByteArray savedDataHome_;
    QByteArray savedDataDirs_;
};

TEST_F(NotificationIconTest, TheThemeNameWhereTheHicolorThemeHasTheIcon) {
    struct Case {
        const char* file;  // below the data folders; nullptr for none
        bool byName;
    };
    const Case cases[] = {
        {"home/icons/hicolor/scalable/apps/org.tarnwick.Tarnwick.svg", true},
        {"system/icons/hicolor/48x48/apps/org.tarnwick.Tarnwick.png", true},
        {"local/icons/hicolor/256x256/apps/org.tarnwick.Tarnwick.png", true},
        // The status item's own picture is not the program's icon.
        {"system/icons/hicolor/48x48/apps/tarnwick.png", false},
        // Another theme is not looked in: servers fall back to hicolor, not to it.
        {"system/icons/Adwaita/48x48/apps/org.tarnwick.Tarnwick.png", false},
        {"system/icons/hicolor/org.tarnwick.Tarnwick.png", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.file) {
            put(QString::fromLatin1(c.file));
        }
        EXPECT_EQ(notificationIcon(kThemeIcon, builtIcon()), c.byName ? kThemeIcon : builtIconUri())
            << (c.file ? c.file : "no file");
        for (const char* folder : {"home", "local", "system"}) {
            QDir(dataDirs_.filePath(QString::fromLatin1(folder))).removeRecursively();
        }
    }
}

TEST_F(NotificationIconTest, NothingWithNeitherThemeNorPicture) {
    EXPECT_EQ(notificationIcon(kThemeIcon, BundleImage()), QString());
}

// Run from its build folder, the program's notifications carry its picture by URI, and the
// desktop entry still.
TEST_F(DBusNotificationCenterTest, NotifyCarriesAFileUriIcon) {
    const QString uri =
        QUrl::fromLocalFile(
            QStringLiteral(TARNWICK_TEST_BUILD_DIR "/Tarnwick.app/Contents/Resources/Icon-48.png"))
            .toString();
    startServer(std::nullopt);
    DBusNotificationCenter center(QStringLiteral("Tarnwick"), kDesktopEntry, uri);
    post(center, {kContent});
    const QVariantList a = notifyCalls().value(0).arguments;
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a[2].toString(), uri);
    EXPECT_EQ(qdbus_cast<QVariantMap>(a[6]).value(QStringLiteral("desktop-entry")).toString(),
              kDesktopEntry);
}

struct CloseCase {
    const char* name;
    uint reason;
    bool actionFirst;  // the user picked the action, and the server closed it after
    bool dismissed;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class DBusNotificationCloseTest : public DBusNotificationCenterTest,
                                  public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DBusNotificationCloseTest, OnlyTheUsersCloseIsADismissal) {
    startServer(QStringLiteral("body actions"));
    DBusNotificationCenter center(QStringLiteral("Tarnwick"), kDesktopEntry, kThemeIcon);
    int dismissals = 0;
    int otherDismissals = 0;
    int picks = 0;
    NotificationContent first = kContent;
    first.action =
        NotificationAction{QStringLiteral("enable"), QStringLiteral("Enable"), [&] { ++picks; }};
    first.dismissed = [&] { ++dismissals; };
    NotificationContent second = kContent;
    second.dismissed = [&] { ++otherDismissals; };
    post(center, {first, second});

    if (GetParam().actionFirst) {
        actionFromServer(1, QStringLiteral("enable"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return picks == 1; }, 10s));
    }
    emitFromServer(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
                   {QVariant::fromValue(1u), QVariant::fromValue(GetParam().reason)});
    // Another program's notification closed by its user, and ours a second time.
    emitFromServer(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
                   {QVariant::fromValue(7u), QVariant::fromValue(2u)});
    emitFromServer(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
                   {QVariant::fromValue(1u), QVariant::fromValue(2u)});
    // The second, dismissed, marks that every signal before it was read.
    emitFromServer(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
                   {QVariant::fromValue(2u), QVariant::fromValue(2u)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return otherDismissals == 1; }, 10s));
    testsupport::serveEventsFor(50ms);
    EXPECT_EQ(dismissals, GetParam().dismissed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Reasons, DBusNotificationCloseTest,
                         ::testing::Values(CloseCase{"Expired", 1, false, false},
                                           CloseCase{"DismissedByTheUser", 2, false, true},
                                           CloseCase{"Withdrawn", 3, false, false},
                                           CloseCase{"Undefined", 4, false, false},
                                           CloseCase{"ClosedAfterTheAction", 2, true, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& test) {
                             return std::string(test.param.name);
                         });
}  // namespace

#include "DBusNotificationCenterTest.moc"
