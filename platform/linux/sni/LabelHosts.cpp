// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/LabelHosts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

bool drawsLabels(const QString& watcherExecutable) {
    return watcherExecutable == QLatin1String("gnome-shell") ||
           watcherExecutable == QLatin1String("ayatana-indicator-application-service") ||
           watcherExecutable == QLatin1String("indicator-application-service");
}

bool recoloursSymbolicIcons(const QString& watcherExecutable) {
    return drawsLabels(watcherExecutable) || watcherExecutable == QLatin1String("kded5") ||
           watcherExecutable == QLatin1String("kded6");
}

std::optional<QString> executableName(quint32 pid, const QString& procRoot) {
    const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);
    QFile commandLine(dir + QStringLiteral("/cmdline"));
    if (commandLine.open(QIODevice::ReadOnly)) {
        // The first of the NUL-separated arguments.
        const QByteArray first = commandLine.read(4096).split('\0').value(0);
        if (!first.isEmpty()) {
            return QFileInfo(QFile::decodeName(first)).fileName();
        }
    }
    QFile comm(dir + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        const QByteArray name = comm.readAll().trimmed();
        if (!name.isEmpty()) {
            return QFile::decodeName(name);
        }
    }
    return std::nullopt;
}

PanelHost::Kind panelHostOf(const std::optional<QString>& watcherExecutable,
                            const QString& currentDesktop) {
    if (watcherExecutable) {
        const QString& name = *watcherExecutable;
        if (name == QLatin1String("kded5") || name == QLatin1String("kded6") ||
            name == QLatin1String("plasmashell")) {
            return PanelHost::Kind::Plasma;
        }
        if (name == QLatin1String("lxqt-panel")) {
            return PanelHost::Kind::Lxqt;
        }
        return PanelHost::Kind::Other;
    }
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive)) {
        return PanelHost::Kind::Plasma;
    }
    if (desktops.contains(QLatin1String("LXQt"), Qt::CaseInsensitive)) {
        return PanelHost::Kind::Lxqt;
    }
    return PanelHost::Kind::Other;
}
