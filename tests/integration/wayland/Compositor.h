// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace waylandtest {

// A compositor of the test's own, headless or nested in an Xvfb of its own. Everything it
// started is stopped, by process id, when the object goes.
class Compositor {
public:
    enum class Kind {
        Sway,              // wlroots: a seat and data-control; no X11
        SwayWithXwayland,  // the same, with Xwayland (which it does not bridge)
        MutterNested,      // GNOME's: a seat, no data-control; bridges Xwayland's clipboard
        WestonHeadless,    // no seat at all
    };

    explicit Compositor(Kind kind);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool start(QString* why);

    // WAYLAND_DISPLAY as a full path (the socket lies in a runtime directory of its own), and
    // DISPLAY and XAUTHORITY where there is Xwayland.
    void addClientVariables(QProcessEnvironment& environment) const;
    const QString& waylandSocket() const { return waylandSocket_; }

private:
    bool startSway(bool xwayland, QString* why);
    bool startMutter(QString* why);
    bool startWeston(QString* why);
    // A process of ours, not started yet: its output goes to a log file beside the runtime
    // directory unless it is to be read.
    QProcess& prepare(const QProcessEnvironment& environment, bool readOutput = false);
    QProcess& launch(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment);
    // Runs the program as the unprivileged user: sway and weston refuse root.
    QProcess& launchUnprivileged(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment);
    bool waitForReadyFile(QStringList* fields, QString* why);

    Kind kind_;
    QTemporaryDir dir_;
    QString runtimeDir_;
    QString waylandSocket_;
    QString x11Display_;
    QString xauthority_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    // Mutter's command, which it started for us.
    qint64 commandPid_ = 0;
};

// Stops a process that we started: SIGTERM, then SIGKILL if it lingers.
void stopProcess(QProcess& process);

}  // namespace waylandtest
