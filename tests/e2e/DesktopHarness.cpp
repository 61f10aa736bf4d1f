// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/DesktopHarness.h"

#include "tests/integration/sni/SniTestSupport.h"
#include "tests/support/Commands.h"
#include "tests/support/XDisplay.h"

#include <QDir>
#include <QFile>

#include <signal.h>

namespace e2e {

DesktopHarness::DesktopHarness() {
    // The processes started here find everything through the environment.
    QDir(dir_.path()).mkpath(QStringLiteral("home/.config"));
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", path(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", path(QStringLiteral("runtime")).toUtf8());
    qputenv("NO_AT_BRIDGE", "1");
    qputenv("GTK_A11Y", "none");
    qputenv("GSETTINGS_BACKEND", "memory");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("WAYLAND_DISPLAY");
    // The history goes below the made-up home too, whatever the caller's environment says.
    qputenv("XDG_STATE_HOME", path(QStringLiteral("home/.local/state")).toUtf8());
    // No system bus: the program listens to no logind of the machine's.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS",
            (QStringLiteral("unix:path=") + path(QStringLiteral("no-system-bus"))).toUtf8());
}

DesktopHarness::~DesktopHarness() {
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        stop(it->get());
    }
}

void DesktopHarness::stop(QProcess* process) {
    if (!process || process->state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

bool DesktopHarness::enterNetwork(QString* why) {
    if (!testsupport::enterNewNetworkNamespace(why)) {
        return false;
    }
    const QString address = QString::fromLatin1(kLocalAddress) + QStringLiteral("/24");
    const QString name = QString::fromLatin1(kInterface);
    const QList<QStringList> steps = {
        {"link", "add", name, "type", "veth", "peer", "name", "tw1"},
        {"addr", "add", address, "dev", name},
        {"link", "set", name, "up"},
        {"link", "set", "tw1", "up"},
    };
    for (const QStringList& step : steps) {
        const testsupport::CommandResult result =
            testsupport::runCommand(QStringLiteral("ip"), step);
        if (result.exitCode != 0) {
            *why = QStringLiteral("ip ") + step.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                   QString::fromLocal8Bit(result.output);
            return false;
        }
    }
    if (!testsupport::waitForOperationallyUp(name, true)) {
        *why = name + QStringLiteral(" never came up");
        return false;
    }
    return true;
}

bool DesktopHarness::startDisplay(QString* why, const QString& screen) {
    // Xvfb picks a display free in the namespace itself and names it on its standard output.
    processes_.push_back(std::make_unique<QProcess>());
    QProcess& xvfb = *processes_.back();
    xvfb.setStandardErrorFile(path(QStringLiteral("xvfb.log")));
    if (!testsupport::startXvfb(xvfb, {"-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                                &display_, why)) {
        return false;
    }
    qputenv("DISPLAY", display_.toUtf8());
    // For the programs started from here; this test process keeps the platform it has.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool DesktopHarness::startBus(QString* why) {
    return bus_.start(why);
}

QProcess* DesktopHarness::start(const QString& name, const QString& program,
                                const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(path(name + QStringLiteral(".log")));
    process->start(program, arguments);
    process->waitForStarted(10000);
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

QString DesktopHarness::tarnwickPath() {
    return snitest::buildDir() + QStringLiteral("/Tarnwick.app/Contents/bin/tarnwick");
}

QProcess* DesktopHarness::startTarnwick(const QString& name) {
    return start(name, tarnwickPath());
}

QString DesktopHarness::log(const QString& name) const {
    QFile file(path(name + QStringLiteral(".log")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(file.readAll());
}

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray xfcePanelConfiguration(const QByteArray& plugin, int height) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value=")" +
           QByteArray::number(height) + R"("/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value=")" +
           plugin + R"("/>
  </property>
</channel>
)";
}

}  // namespace e2e
