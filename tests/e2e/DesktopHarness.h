// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/SessionBus.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace e2e {

// What a whole-program test stands on: a network namespace of its own with one made-up
// interface (nothing leaves the machine), an Xvfb display, a private session bus, throw-away
// HOME and XDG directories, and the processes it starts. Everything it started is stopped, by
// PID and in reverse order, when it goes.
class DesktopHarness {
public:
    // The address the made-up interface carries, and its name.
    static constexpr const char* kLocalAddress = "192.0.2.10";
    static constexpr const char* kInterface = "tw0";

    DesktopHarness();
    ~DesktopHarness();

    bool enterNetwork(QString* why);
    bool startDisplay(QString* why, const QString& screen = QStringLiteral("640x240x24"));
    bool startBus(QString* why);

    // Starts a program with the harness's environment; its output goes to log(name).
    QProcess* start(const QString& name, const QString& program, const QStringList& arguments = {});
    // The whole program from the build tree.
    QProcess* startTarnwick(const QString& name = QStringLiteral("tarnwick"));
    static QString tarnwickPath();
    QString log(const QString& name) const;
    // Stops one started process now.
    void stop(QProcess* process);

    const QString& display() const { return display_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    testsupport::PrivateSessionBus bus_;
    QString display_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Writes a whole file, making its folder first.
bool writeFile(const QString& path, const QByteArray& content);

// xfce4-panel's configuration (xfconf's XML) for one top panel of the given height holding one
// plugin ("indicator", "clock", ...).
QByteArray xfcePanelConfiguration(const QByteArray& plugin, int height);

}  // namespace e2e
