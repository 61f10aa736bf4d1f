// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/gnomeshell/GnomeShellStatusArea.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcShell, "tarnwick.statusitem")

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kShellService = QStringLiteral("org.gnome.Shell");
const QString kShellPath = QStringLiteral("/org/gnome/Shell");
const QString kExtensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");

QDBusMessage shellCall(const QString& method) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kShellService, kShellPath, kExtensionsInterface, method);
    // A shell that is not running is not started for this.
    call.setAutoStartService(false);
    return call;
}

// ListExtensions: a{sa{sv}}, each extension's uuid and what the shell says of it.
QMap<QString, QVariantMap> extensionList(const QVariant& reply) {
    QMap<QString, QVariantMap> extensions;
    const QDBusArgument argument = reply.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a{sa{sv}}")) {
        return extensions;
    }
    argument >> extensions;
    return extensions;
}

template <typename Callback, typename... Args>
void later(QObject* context, Callback callback, Args... args) {
    QMetaObject::invokeMethod(
        context, [callback, args...] { callback(args...); }, Qt::QueuedConnection);
}

}  // namespace

QStringList GnomeShellStatusArea::extensionUuids() {
    return {QStringLiteral("appindicatorsupport@rgcjonas.gmail.com"),
            QStringLiteral("ubuntu-appindicators@ubuntu.com")};
}

GnomeShellStatusArea::GnomeShellStatusArea(const QString& currentDesktop,
                                           QDBusConnection connection, QObject* parent)
    : StatusAreaShell(parent), connection_(std::move(connection)), uuid_(extensionUuids().first()) {
    gnome_ = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)
                 .contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
    if (!connection_.isConnected()) {
        return;
    }
    watcher_ = new QDBusServiceWatcher(kWatcherService, connection_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                setPresent(!owner.isEmpty());
            });
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << kWatcherService;
    auto* call = new QDBusPendingCallWatcher(connection_.asyncCall(hasOwner), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* c) {
        c->deleteLater();
        const QDBusPendingReply<bool> reply = *c;
        if (!reply.isError() && reply.value()) {
            setPresent(true);
        }
    });
}

GnomeShellStatusArea::~GnomeShellStatusArea() = default;

void GnomeShellStatusArea::setPresent(bool present) {
    if (present == present_) {
        return;
    }
    present_ = present;
    if (present_) {
        emit statusAreaAppeared();
    }
}

StatusAreaShell::Extension GnomeShellStatusArea::extensionForState(double state) {
    // GNOME Shell's ExtensionState: 1 enabled, 2 disabled (inactive), 3 error, 4 out of date,
    // 5 downloading, 6 initialized (never enabled), 7 disabling, 8 enabling.
    switch (static_cast<int>(state)) {
        case 1:
        case 8:
            return Extension::On;
        case 2:
        case 6:
        case 7:
            return Extension::Off;
        case 3:
        case 4:
            return Extension::Broken;
        default:
            return Extension::Missing;
    }
}

void GnomeShellStatusArea::findExtension(ExtensionFound found) {
    if (!found) {
        return;
    }
    if (!gnome_ || !connection_.isConnected()) {
        later(this, found, Extension::NotNeeded);
        return;
    }
    auto* call = new QDBusPendingCallWatcher(
        connection_.asyncCall(shellCall(QStringLiteral("ListExtensions"))), this);
    connect(
        call, &QDBusPendingCallWatcher::finished, this, [this, found](QDBusPendingCallWatcher* c) {
            c->deleteLater();
            const QDBusMessage reply = c->reply();
            // No GNOME Shell, or one without the interface: nothing to tell.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                qCDebug(lcShell, "GNOME Shell's extensions not asked: %s",
                        qUtf8Printable(reply.errorMessage()));
                found(Extension::NotNeeded);
                return;
            }
            const QMap<QString, QVariantMap> extensions = extensionList(reply.arguments().first());
            Extension best = Extension::Missing;
            for (const QString& uuid : extensionUuids()) {
                const auto it = extensions.constFind(uuid);
                if (it == extensions.cend()) {
                    continue;
                }
                const Extension extension =
                    extensionForState(it->value(QStringLiteral("state")).toDouble());
                // An installed one that can run is told of before one that cannot.
                if (best == Extension::Missing || best == Extension::Broken) {
                    best = extension;
                    uuid_ = uuid;
                }
            }
            found(best);
        });
}

void GnomeShellStatusArea::enableExtension(EnableDone done) {
    if (!connection_.isConnected()) {
        if (done) {
            later(this, done, false);
        }
        return;
    }
    QDBusMessage enable = shellCall(QStringLiteral("EnableExtension"));
    enable << uuid_;
    auto* call = new QDBusPendingCallWatcher(connection_.asyncCall(enable), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [uuid = uuid_, done](QDBusPendingCallWatcher* c) {
                c->deleteLater();
                const QDBusPendingReply<bool> reply = *c;
                const bool enabled = !reply.isError() && reply.value();
                if (!enabled) {
                    qCWarning(lcShell, "GNOME Shell did not turn on the extension %s: %s",
                              qUtf8Printable(uuid),
                              qUtf8Printable(reply.isError() ? reply.error().message()
                                                             : QStringLiteral("refused")));
                }
                if (done) {
                    done(enabled);
                }
            });
}
