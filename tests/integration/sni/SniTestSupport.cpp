// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/sni/SniTestSupport.h"

#include "tests/support/Wait.h"

#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>

#include <signal.h>
#include <atomic>

namespace snitest {

namespace {
// Gives tests a tray host's side of a session bus. HostConnection opens a connection under a name
// of its own, and its property, layout, watcher and name-owner queries all go through call(),
// which waits for the answer. Signals take another path: listen() subscribes, the event loop
// delivers them into one list, and signalsNamed() filters that list. Watcher runs the external
// watcher process and polls it through a HostConnection, so the bus and that connection must be up
// before start().
QString nextConnectionName() {
    // Qt hands back the existing connection when a name is reused, so the counter keeps hosts
    // apart: the first is test-host-1, the next test-host-2.
    static std::atomic<int> counter{0};
    return QStringLiteral("test-host-%1").arg(++counter);
}
}  // namespace

HostConnection::HostConnection()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, nextConnectionName())) {}

HostConnection::~HostConnection() {
    // The name is copied first because bus_ no longer has it after the next statement.
    const QString name = bus_.name();
    // A QDBusConnection is a counted reference. Dropping this one first lets disconnectFromBus
    // really close the connection, unless a copy taken through bus() is still alive.
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

QDBusMessage HostConnection::call(const QString& service, const QString& path,
                                  const QString& interface, const QString& method,
                                  const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // The bus timeout of 20 s is shorter than the 25 s wait below, so a silent peer normally ends
    // as an error reply that callers can inspect.
    QDBusPendingCall pending = bus_.asyncCall(message, 20000);
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return pending.isFinished(); }, std::chrono::seconds(25)))
        << method.toStdString() << " got no answer";
    // If the wait ran out, this is a message of type InvalidMessage, which the callers' checks for
    // ReplyMessage turn away.
    return pending.reply();
}

// An error reply gives nullopt without failing the test, which lets callers poll a service that is
// still starting.
std::optional<QVariant> HostConnection::tryProperty(const QString& service, const QString& path,
                                                    const QString& interface, const QString& name) {
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Properties.Get wraps its result in a D-Bus variant; one layer is taken off here.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// For properties that must exist: a failed read is recorded as a test failure and yields an
// invalid QVariant, and the test runs on.
QVariant HostConnection::property(const QString& service, const QString& path,
                                  const QString& interface, const QString& name) {
    const std::optional<QVariant> value = tryProperty(service, path, interface, name);
    if (!value) {
        ADD_FAILURE() << "Get " << name.toStdString() << " failed";
        return {};
    }
    return *value;
}

// The reply must hold exactly a revision and a tree. Otherwise the test fails, a default-built
// item is returned and *revision keeps its old value.
DBusMenuLayoutItem HostConnection::layout(const QString& service, uint* revision) {
    const QDBusMessage reply = call(service, QStringLiteral("/MenuBar"), kMenuInterface,
                                    QStringLiteral("GetLayout"), {0, -1, QStringList()});
    DBusMenuLayoutItem root;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        ADD_FAILURE() << "GetLayout: " << reply.errorName().toStdString() << ' '
                      << reply.errorMessage().toStdString();
        return root;
    }
    if (revision) {
        *revision = reply.arguments().at(0).toUInt();
    }
    // Qt leaves a structure inside a reply undecoded as a QDBusArgument, so the stream operator
    // has to build the tree.
    reply.arguments().at(1).value<QDBusArgument>() >> root;
    return root;
}

// Keeps two cases apart: nullopt means no answer, an empty list means a watcher that answers but
// has no items. Watcher::start() depends on the difference.
std::optional<QStringList> HostConnection::tryRegisteredItems() {
    const std::optional<QVariant> items =
        tryProperty(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                    QStringLiteral("RegisteredStatusNotifierItems"));
    if (!items) {
        return std::nullopt;
    }
    return items->toStringList();
}

QStringList HostConnection::registeredItems() {
    // A watcher takes its name a moment before it answers: not yet answering lists nothing.
    return tryRegisteredItems().value_or(QStringList());
}

bool HostConnection::hasOwner(const QString& name) {
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {name});
    return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
}

// Signals sent before this call are not recorded. The slot takes the whole QDBusMessage, so one
// slot serves signals with different arguments.
void HostConnection::listen(const QString& service, const QString& path, const QString& interface,
                            const QString& member) {
    bus_.connect(service, path, interface, member, this, SLOT(onSignal(QDBusMessage)));
}

void HostConnection::onSignal(const QDBusMessage& message) {
    received_.append(message);
}

// Matches on the member name alone, so signals of the same name from different interfaces come
// back together, in order of arrival.
QList<QDBusMessage> HostConnection::signalsNamed(const QString& member) const {
    QList<QDBusMessage> named;
    for (const QDBusMessage& message : received_) {
        if (message.member() == member) {
            named.append(message);
        }
    }
    return named;
}

// Returns true only once the watcher has answered through host. Each false return first writes the
// reason to *why, so why must not be null.
bool Watcher::start(HostConnection& host, QString* why, const QString& runAs) {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    QString program = QStringLiteral("status-notifier-watcher");
    if (!runAs.isEmpty()) {
        // The same watcher, under the name of another host's program.
        const QString real = QStandardPaths::findExecutable(program);
        // QFile::link does not replace an existing file, so one Watcher can take a given runAs
        // name only once.
        if (real.isEmpty() || !alias_.isValid() || !QFile::link(real, alias_.filePath(runAs))) {
            *why = QStringLiteral("cannot run status-notifier-watcher as ") + runAs;
            return false;
        }
        program = alias_.filePath(runAs);
    }
    process_->start(program, {});
    if (!process_->waitForStarted(10000)) {
        *why = QStringLiteral("status-notifier-watcher did not start: ") + process_->errorString();
        return false;
    }
    // A started process may not own its bus name yet, so readiness is judged by a property read
    // that succeeds.
    if (!testsupport::waitUntil([&] { return host.tryRegisteredItems().has_value(); })) {
        *why = QStringLiteral("status-notifier-watcher never answered");
        return false;
    }
    return true;
}

// Asks politely first, then kills after 5 s. Does nothing harmful before start() or when called
// twice, as the destructor may do.
void Watcher::stop() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

// A variable that is set but empty counts as unset, and the compiled-in path is used.
QString buildDir() {
    const QString fromEnvironment = qEnvironmentVariable("TARNWICK_BUILD_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(TARNWICK_TEST_BUILD_DIR) : fromEnvironment;
}

QVariant unwrap(const QVariant& value) {
    if (value.canConvert<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

// Lists direct children only, not submenus. A missing "enabled" or "visible" counts as true, and
// flags are added in the order s, d, h: a disabled, hidden "Quit" gives "Quit|dh", a separator
// without a label "|s".
QStringList describe(const DBusMenuLayoutItem& root) {
    QStringList lines;
    for (const DBusMenuLayoutItem& child : root.children) {
        const QVariantMap& p = child.properties;
        QString flags;
        if (p.value(QStringLiteral("type")).toString() == QLatin1String("separator")) {
            flags += QLatin1Char('s');
        }
        if (p.contains(QStringLiteral("enabled")) && !p.value(QStringLiteral("enabled")).toBool()) {
            flags += QLatin1Char('d');
        }
        if (p.contains(QStringLiteral("visible")) && !p.value(QStringLiteral("visible")).toBool()) {
            flags += QLatin1Char('h');
        }
        lines.append(p.value(QStringLiteral("label")).toString() + QLatin1Char('|') + flags);
    }
    return lines;
}

}  // namespace snitest
