// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/wayland/SessionHarness.h"

#include "tests/support/Commands.h"
#include "tests/support/Wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

#include <unistd.h>

namespace waylandtest {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

QVariant property(const QString& service, const QString& path, const QString& interface,
                  const QString& name) {
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

struct Node {
    int id = 0;
    QVariantMap properties;
    QList<Node> children;
};

// One (ia{sv}av) node of a dbusmenu layout.
Node readNode(const QDBusArgument& argument) {
    Node node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.append(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

}  // namespace

void SessionTest::SetUp() {
    ASSERT_EQ(::geteuid(), 0u) << "needs root: network namespaces and an unprivileged compositor";
    QString why;
    ASSERT_TRUE(testsupport::enterNewNetworkNamespace(&why)) << qPrintable(why);
    // A wired-looking link with the one address the menu will show; no route leaves it.
    testsupport::runChecked(QStringLiteral("ip"),
                            {"link", "add", "tw0", "type", "veth", "peer", "name", "tw1"});
    testsupport::runChecked(QStringLiteral("ip"), {"addr", "add", kAddress + "/24", "dev", "tw0"});
    testsupport::runChecked(QStringLiteral("ip"), {"link", "set", "tw0", "up"});
    testsupport::runChecked(QStringLiteral("ip"), {"link", "set", "tw1", "up"});

    ASSERT_TRUE(bus_.start(&why)) << qPrintable(why);
    watcher_ = std::make_unique<QProcess>();
    watcher_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watcher_->setStandardOutputFile(QProcess::nullDevice());
    watcher_->start(QStringLiteral("status-notifier-watcher"), QStringList{});
    ASSERT_TRUE(testsupport::waitUntil([] {
        return QDBusConnection::sessionBus()
            .interface()
            ->isServiceRegistered(kWatcherService)
            .value();
    })) << "no StatusNotifierWatcher on the bus";
    ASSERT_TRUE(home_.isValid());
}

void SessionTest::TearDown() {
    if (program_) {
        stopProcess(*program_);
    }
    program_.reset();
    compositor_.reset();
    if (watcher_) {
        stopProcess(*watcher_);
    }
}

void SessionTest::startCompositor(Compositor::Kind kind) {
    compositor_ = std::make_unique<Compositor>(kind);
    QString why;
    ASSERT_TRUE(compositor_->start(&why)) << qPrintable(why);
}

void SessionTest::startProgram(const QProcessEnvironment& extra) {
    ASSERT_TRUE(compositor_);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                             "QT_QPA_PLATFORM", "WAYLAND_DEBUG", "XDG_SESSION_TYPE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const QString home = home_.path();
    QDir(home).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    compositor_->addClientVariables(environment);
    for (const QString& name : extra.keys()) {
        environment.insert(name, extra.value(name));
    }

    const QString buildDir = qEnvironmentVariable("TARNWICK_BUILD_DIR");
    ASSERT_FALSE(buildDir.isEmpty()) << "TARNWICK_BUILD_DIR names no build directory";
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(environment);
    program_->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(program_.get(), &QProcess::readyRead, program_.get(),
                     [this] { output_ += program_->readAll(); });
    program_->start(buildDir + QStringLiteral("/Tarnwick.app/Contents/bin/tarnwick"),
                    QStringList{});
    ASSERT_TRUE(program_->waitForStarted(10000)) << qPrintable(program_->errorString());

    // Ready once its item is registered and its menu holds the local address line.
    bool ready = testsupport::waitUntil(
        [this] {
            if (program_->state() == QProcess::NotRunning) {
                return true;
            }
            menuService_ = itemService();
            if (menuService_.isEmpty()) {
                return false;
            }
            QString error;
            for (const MenuLine& line : menuLines(menuService_, &error)) {
                if (line.label.startsWith(kAddress)) {
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(30));
    ASSERT_EQ(program_->state(), QProcess::Running) << programOutput().constData();
    ASSERT_TRUE(ready) << "the program's menu never showed " << qPrintable(kAddress) << ":\n"
                       << programOutput().constData();
}

QByteArray SessionTest::programOutput() {
    if (program_) {
        output_ += program_->readAll();
    }
    return output_;
}

QString SessionTest::qtPlatformPlugin() const {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program_->processId()));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray content = maps.readAll();
    if (content.contains("/platforms/libqxcb.so")) {
        return QStringLiteral("xcb");
    }
    if (content.contains("/platforms/libqwayland")) {
        return QStringLiteral("wayland");
    }
    return QStringLiteral("other");
}

QString SessionTest::itemService() {
    // The watcher lists "service" or "service/path"; ours is the one the program's process owns.
    const QStringList items =
        property(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                 QStringLiteral("RegisteredStatusNotifierItems"))
            .toStringList();
    for (const QString& item : items) {
        const QString service = item.section(QLatin1Char('/'), 0, 0);
        const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(service);
        if (pid.isValid() && pid.value() == static_cast<uint>(program_->processId())) {
            menuPath_ =
                property(service, QStringLiteral("/StatusNotifierItem"),
                         QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu"))
                    .value<QDBusObjectPath>()
                    .path();
            return menuPath_.isEmpty() ? QString() : service;
        }
    }
    return {};
}

QList<SessionTest::MenuLine> SessionTest::menuLines(const QString& service, QString* error) {
    const QDBusMessage reply = call(service, menuPath_, QStringLiteral("com.canonical.dbusmenu"),
                                    QStringLiteral("GetLayout"), {0, -1, QStringList{}});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        *error = reply.errorMessage();
        return {};
    }
    const Node root = readNode(reply.arguments().at(1).value<QDBusArgument>());
    QList<MenuLine> lines;
    for (const Node& child : root.children) {
        lines.append({child.id, child.properties.value(QStringLiteral("label")).toString()});
    }
    return lines;
}

void SessionTest::clickAddressLine(const QString& address) {
    QString error;
    for (const MenuLine& line : menuLines(menuService_, &error)) {
        // The title may carry a label after the address, such as " (Ethernet)".
        if (line.label == address || line.label.startsWith(address + QLatin1Char(' '))) {
            const QDBusMessage reply = call(
                menuService_, menuPath_, QStringLiteral("com.canonical.dbusmenu"),
                QStringLiteral("Event"),
                {line.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
            ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << qPrintable(reply.errorMessage());
            return;
        }
    }
    FAIL() << "no menu line for " << qPrintable(address) << " " << qPrintable(error);
}

bool SessionTest::menuAnswers() {
    QString error;
    return !menuLines(menuService_, &error).isEmpty();
}

QByteArray SessionTest::pasted() {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       home_.path() + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), compositor_->waylandSocket());
    QProcess paste;
    paste.setProcessEnvironment(environment);
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!paste.waitForFinished(10000 * testsupport::timeoutScale())) {
        stopProcess(paste);
        return {};
    }
    return paste.exitCode() == 0 ? paste.readAllStandardOutput() : QByteArray();
}

bool SessionTest::waitForPasted(const QByteArray& text) {
    QByteArray last;
    const bool seen =
        testsupport::waitUntil([&] { return (last = pasted()) == text; }, std::chrono::seconds(20));
    if (!seen) {
        ADD_FAILURE() << "wl-paste read \"" << last.constData() << "\", not \"" << text.constData()
                      << "\"; the program said:\n"
                      << programOutput().constData();
    }
    return seen;
}

}  // namespace waylandtest
