// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/sni/LabelHosts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TEST(LabelHostsTest, OnlyTheHostsKnownToDrawLabels) {
    for (const char* program : {"gnome-shell", "ayatana-indicator-application-service",
                                "indicator-application-service"}) {
        EXPECT_TRUE(drawsLabels(QString::fromLatin1(program))) << program;
    }
    for (const char* program :
         {"plasmashell", "kded5", "lxqt-panel", "xfce4-panel", "status-notifier-watcher",
          "gnome-shell-calendar-server", "", "Gnome-Shell"}) {
        EXPECT_FALSE(drawsLabels(QString::fromLatin1(program))) << program;
    }
}

// Hosts that draw a symbolic icon in the panel's colours: those that draw labels (GNOME's
// extension, the GTK hosts behind the Ayatana service) and Plasma's watcher in kded.
TEST(LabelHostsTest, OnlyTheHostsKnownToRecolourSymbolicIcons) {
    for (const char* program : {"gnome-shell", "ayatana-indicator-application-service",
                                "indicator-application-service", "kded5", "kded6"}) {
        EXPECT_TRUE(recoloursSymbolicIcons(QString::fromLatin1(program))) << program;
    }
    for (const char* program : {"lxqt-panel", "waybar", "xfce4-panel", "status-notifier-watcher",
                                "plasmashell", "kded", "Kded5", ""}) {
        EXPECT_FALSE(recoloursSymbolicIcons(QString::fromLatin1(program))) << program;
    }
}

// The watcher's program where it is known, else the session's desktop.
TEST(LabelHostsTest, ThePanelIsToldByTheWatchersProgramElseTheDesktop) {
    using Kind = PanelHost::Kind;
    const struct {
        std::optional<QString> watcher;
        const char* desktop;
        Kind kind;
    } cases[] = {
        {QStringLiteral("kded5"), "", Kind::Plasma},
        {QStringLiteral("kded6"), "KDE", Kind::Plasma},
        {QStringLiteral("plasmashell"), "", Kind::Plasma},
        {QStringLiteral("lxqt-panel"), "LXQt", Kind::Lxqt},
        // The program that draws the item wins over what the session calls itself.
        {QStringLiteral("gnome-shell"), "KDE", Kind::Other},
        {QStringLiteral("ayatana-indicator-application-service"), "LXQt", Kind::Other},
        {QStringLiteral("lxqt-panel"), "KDE", Kind::Lxqt},
        {std::nullopt, "KDE", Kind::Plasma},
        {std::nullopt, "ubuntu:KDE", Kind::Plasma},
        {std::nullopt, "LXQt", Kind::Lxqt},
        {std::nullopt, "lxqt", Kind::Lxqt},
        {std::nullopt, "XFCE", Kind::Other},
        {std::nullopt, "GNOME", Kind::Other},
        {std::nullopt, "", Kind::Other},
        {std::nullopt, "KDEX:", Kind::Other},
        {std::nullopt, ":::", Kind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panelHostOf(c.watcher, QString::fromLatin1(c.desktop)), c.kind)
            << c.watcher.value_or(QStringLiteral("(none)")).toStdString() << " " << c.desktop;
    }
}

TEST(LabelHostsTest, TheProgramOfAProcessIsItsFirstArgumentElseItsName) {
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const auto write = [&](const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(proc.filePath(path)).path());
        QFile file(proc.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(QStringLiteral("10/cmdline"),
          QByteArray("/usr/libexec/ayatana-indicator-application/"
                     "ayatana-indicator-application-service\0--flag\0",
                     88));
    write(QStringLiteral("10/comm"), "ayatana-indica\n");
    write(QStringLiteral("11/cmdline"), "");  // a kernel thread, or a process that cleared it
    write(QStringLiteral("11/comm"), "gnome-shell\n");
    write(QStringLiteral("12/comm"), "");

    EXPECT_EQ(executableName(10, proc.path()),
              QStringLiteral("ayatana-indicator-application-service"));
    EXPECT_EQ(executableName(11, proc.path()), QStringLiteral("gnome-shell"));
    EXPECT_EQ(executableName(12, proc.path()), std::nullopt);
    EXPECT_EQ(executableName(13, proc.path()), std::nullopt);
    // This process, through the real /proc.
    EXPECT_EQ(executableName(static_cast<quint32>(QCoreApplication::applicationPid())),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

}  // namespace
