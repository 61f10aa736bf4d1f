// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/autostart/XdgAutostartLoginItems.h"

#include "platform/linux/autostart/DesktopEntryExec.h"
#include "platform/linux/session/BusWorkspace.h"
#include "platform/linux/system/InfoPlistBundle.h"
#include "platform/linux/system/SaveFileLeftovers.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

QString XdgAutostartLoginItems::defaultAutostartDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

XdgAutostartLoginItems::XdgAutostartLoginItems(const Bundle& mainBundle, QString autostartDirectory,
                                               QDBusConnection bus)
    : mainBundle_(mainBundle),
      autostartDirectory_(std::move(autostartDirectory)),
      bus_(std::move(bus)) {}

bool XdgAutostartLoginItems::isValidIdentifier(const QString& identifier) {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+$"));
    return identifier.size() <= 255 && pattern.match(identifier).hasMatch();
}

QString XdgAutostartLoginItems::entryPath(const QString& identifier) const {
    return autostartDirectory_ + u'/' + identifier + QStringLiteral(".desktop");
}

std::optional<QString> XdgAutostartLoginItems::loginItemExecutable(
    const QString& identifier) const {
    const QDir loginItems(mainBundle_.bundlePath() +
                          QStringLiteral("/Contents/Library/LoginItems"));
    const QStringList bundles = loginItems.entryList({QStringLiteral("*.app")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : bundles) {
        const QString bundlePath = loginItems.absoluteFilePath(name);
        const QString itemIdentifier =
            InfoPlistBundle::readInfoPlist(bundlePath + QStringLiteral("/Contents/Info.plist"))
                .value(QStringLiteral("CFBundleIdentifier"));
        if (itemIdentifier != identifier) {
            continue;
        }
        const std::optional<QString> executable = BusWorkspace::bundleExecutable(bundlePath);
        if (executable && QFileInfo(*executable).isFile() &&
            QFileInfo(*executable).isExecutable()) {
            return QDir::cleanPath(*executable);
        }
    }
    return std::nullopt;
}

QStringList XdgAutostartLoginItems::launchCommand(const QString& executable) {
    // GLib-based sessions check that the program exists before they read "%%" back as "%", so
    // a path with a percent sign goes to the shell as a plain argument: it is run, not read.
    if (executable.contains(u'%')) {
        return {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exec \"$0\""),
                executable};
    }
    return {executable};
}

std::optional<QByteArray> XdgAutostartLoginItems::entryText(const QString& executable) {
    const std::optional<QString> exec = desktopexec::execValue(launchCommand(executable));
    if (!exec) {
        return std::nullopt;
    }
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Tarnwick\n"
                             "Comment=Starts Tarnwick when you log in\n"
                             "Exec=%1\n"
                             "Icon=org.tarnwick.Tarnwick\n"
                             "Terminal=false\n"
                             "NoDisplay=true\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(*exec);
    return text.toUtf8();
}

bool XdgAutostartLoginItems::setEnabled(const QString& identifier, bool enabled) {
    if (!isValidIdentifier(identifier)) {
        return false;
    }
    return enabled ? enable(identifier) : disable(identifier);
}

bool XdgAutostartLoginItems::enable(const QString& identifier) {
    const std::optional<QString> executable = loginItemExecutable(identifier);
    if (!executable) {
        return false;
    }
    const std::optional<QByteArray> text = entryText(*executable);
    if (!text || !QDir().mkpath(autostartDirectory_)) {
        return false;
    }
    // What an earlier write, killed between the link and the rename, left (they would pile up).
    removeSaveFileLeftovers(entryPath(identifier));
    {
        // Written to a temporary file beside it and renamed, so a session never reads half of it.
        const SaveFileWriteNote note(entryPath(identifier));
        QSaveFile entry(entryPath(identifier));
        if (!entry.open(QIODevice::WriteOnly) || entry.write(*text) != text->size() ||
            !entry.commit()) {
            return false;
        }
    }
    // Started now, as a login would start it; a running one hands its name to the new one.
    return QProcess::startDetached(*executable, {});
}

bool XdgAutostartLoginItems::disable(const QString& identifier) {
    QFile entry(entryPath(identifier));
    if (entry.exists() && !entry.remove()) {
        // Still registered, so it keeps running: a running item stands for its registration.
        return false;
    }
    removeSaveFileLeftovers(entryPath(identifier));
    return stopRunningItem(identifier);
}

bool XdgAutostartLoginItems::stopRunningItem(const QString& identifier) {
    QDBusConnectionInterface* bus = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!bus) {
        return false;
    }
    const QDBusReply<bool> registered = bus->isServiceRegistered(identifier);
    if (!registered.isValid()) {
        return false;
    }
    if (!registered.value()) {
        return true;
    }
    const QDBusReply<uint> pid = bus->servicePid(identifier);
    const QDBusReply<uint> uid = bus->serviceUid(identifier);
    if (!pid.isValid() || !uid.isValid()) {
        return false;
    }
    // Only a process of this user, and never this process or init.
    const auto owner = static_cast<pid_t>(pid.value());
    if (uid.value() != ::getuid() || owner <= 1 || owner == ::getpid()) {
        return false;
    }
    return ::kill(owner, SIGTERM) == 0;
}
