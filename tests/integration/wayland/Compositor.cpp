// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/wayland/Compositor.h"

#include "tests/support/Wait.h"
#include "tests/support/XDisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace waylandtest {

namespace {

const QString kSocketName = QStringLiteral("wayland-tarnwick");
const QString kLogFile = QStringLiteral("compositor.log");

struct Account {
    uid_t uid = 65534;
    gid_t gid = 65534;
};

Account unprivilegedAccount() {
    Account account;
    if (const passwd* entry = ::getpwnam("nobody")) {
        account = {entry->pw_uid, entry->pw_gid};
    }
    return account;
}

QString currentUserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

QProcessEnvironment baseEnvironment(const QString& home) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return environment;
}

}  // namespace

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(5000 * testsupport::timeoutScale())) {
        process.kill();
        process.waitForFinished(5000);
    }
}

Compositor::Compositor(Kind kind) : kind_(kind) {}

Compositor::~Compositor() {
    if (commandPid_ > 0) {
        ::kill(static_cast<pid_t>(commandPid_), SIGTERM);
    }
    // The compositor first, then the X server it was nested in.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        stopProcess(**it);
    }
}

bool Compositor::start(QString* why) {
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary directory");
        return false;
    }
    runtimeDir_ = dir_.path();
    // sway's and mutter's Xwayland, and the Xvfb mutter is nested in, take a display of their
    // own only where /tmp/.X11-unix is the test's own.
    if (kind_ != Kind::Sway && kind_ != Kind::WestonHeadless &&
        !testsupport::x11SocketsArePrivate()) {
        *why = QStringLiteral(
            "no X server outside a namespace of the test's own: it would "
            "replace the socket of another one");
        return false;
    }
    switch (kind_) {
        case Kind::Sway:
            return startSway(false, why);
        case Kind::SwayWithXwayland:
            return startSway(true, why);
        case Kind::MutterNested:
            return startMutter(why);
        case Kind::WestonHeadless:
            return startWeston(why);
    }
    return false;
}

void Compositor::addClientVariables(QProcessEnvironment& environment) const {
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket_);
    if (!x11Display_.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), x11Display_);
    }
    if (!xauthority_.isEmpty()) {
        environment.insert(QStringLiteral("XAUTHORITY"), xauthority_);
    }
}

QProcess& Compositor::prepare(const QProcessEnvironment& environment, bool readOutput) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    if (!readOutput) {
        process->setStandardOutputFile(dir_.filePath(kLogFile), QIODevice::Append);
    }
    process->setStandardErrorFile(dir_.filePath(kLogFile), QIODevice::Append);
    // Should the test die without cleaning up, what it started goes with it.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    processes_.push_back(std::move(process));
    return *processes_.back();
}

QProcess& Compositor::launch(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment) {
    QProcess& process = prepare(environment);
    process.start(program, arguments);
    return process;
}

QProcess& Compositor::launchUnprivileged(const QString& program, const QStringList& arguments,
                                         const QProcessEnvironment& environment) {
    const Account account = unprivilegedAccount();
    // The runtime directory is the compositor's own; we reach its socket as root all the same.
    if (::chown(QFile::encodeName(runtimeDir_).constData(), account.uid, account.gid) != 0) {
        qWarning("chown %s: %s", qPrintable(runtimeDir_), std::strerror(errno));
    }
    // A change of user clears the parent-death signal: setpriv sets it again afterwards.
    QStringList wrapped{QStringLiteral("--reuid=%1").arg(account.uid),
                        QStringLiteral("--regid=%1").arg(account.gid),
                        QStringLiteral("--clear-groups"), QStringLiteral("--pdeathsig=TERM"),
                        program};
    wrapped += arguments;
    return launch(QStringLiteral("setpriv"), wrapped, environment);
}

bool Compositor::waitForReadyFile(QStringList* fields, QString* why) {
    const QString path = dir_.filePath(QStringLiteral("ready"));
    QProcess& compositor = *processes_.back();
    testsupport::waitUntil(
        [&] { return compositor.state() == QProcess::NotRunning || QFile::exists(path); },
        std::chrono::seconds(30));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QFile log(dir_.filePath(kLogFile));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("the compositor did not get ready; its log:\n") +
               QString::fromLocal8Bit(log.readAll());
        return false;
    }
    *fields = QString::fromLocal8Bit(file.readAll()).simplified().split(QLatin1Char(' '));
    return true;
}

bool Compositor::startSway(bool xwayland, QString* why) {
    // Run inside sway, with its WAYLAND_DISPLAY and DISPLAY. With Xwayland it first lets our
    // user in: Xwayland admits its own user only. The file is written whole, then renamed.
    QString ready = QStringLiteral(
                        "echo \"$WAYLAND_DISPLAY $DISPLAY\" > %1/ready.part && "
                        "mv %1/ready.part %1/ready")
                        .arg(runtimeDir_);
    if (xwayland) {
        ready.prepend(QStringLiteral("xhost +si:localuser:%1 >/dev/null; ").arg(currentUserName()));
    }
    QFile config(dir_.filePath(QStringLiteral("sway.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write the sway configuration");
        return false;
    }
    config.write(xwayland ? "xwayland enable\n" : "xwayland disable\n");
    config.write(QStringLiteral("exec sh -c '%1'\n").arg(ready).toUtf8());
    config.close();

    QProcessEnvironment environment = baseEnvironment(runtimeDir_);
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    launchUnprivileged(QStringLiteral("sway"), {QStringLiteral("-c"), config.fileName()},
                       environment);
    QStringList fields;
    if (!waitForReadyFile(&fields, why)) {
        return false;
    }
    waylandSocket_ = runtimeDir_ + QLatin1Char('/') + fields.value(0);
    if (xwayland) {
        x11Display_ = fields.value(1);
        if (x11Display_.isEmpty()) {
            *why = QStringLiteral("sway started no Xwayland");
            return false;
        }
    }
    return true;
}

bool Compositor::startMutter(QString* why) {
    // Nested in an Xvfb of ours, which gives its seat a keyboard and a pointer.
    QString xvfbDisplay;
    if (!testsupport::startXvfb(
            prepare(baseEnvironment(runtimeDir_), /*readOutput=*/true),
            {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
             QStringLiteral("-nolisten"), QStringLiteral("tcp")},
            &xvfbDisplay, why)) {
        return false;
    }

    QProcessEnvironment environment = baseEnvironment(runtimeDir_);
    environment.insert(QStringLiteral("DISPLAY"), xvfbDisplay);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    // Mutter runs the command with its DISPLAY and XAUTHORITY, and ends when it ends: when we
    // stop it, or with the test at the latest.
    const QString command = QStringLiteral(
                                "echo \"$$ $DISPLAY $XAUTHORITY\" > %1/ready.part && "
                                "mv %1/ready.part %1/ready; exec tail -f /dev/null --pid=%2")
                                .arg(runtimeDir_)
                                .arg(QCoreApplication::applicationPid());
    launch(QStringLiteral("mutter"),
           {QStringLiteral("--nested"), QStringLiteral("--wayland"),
            QStringLiteral("--wayland-display=") + kSocketName, QStringLiteral("--"),
            QStringLiteral("sh"), QStringLiteral("-c"), command},
           environment);
    QStringList fields;
    if (!waitForReadyFile(&fields, why)) {
        return false;
    }
    commandPid_ = fields.value(0).toLongLong();
    x11Display_ = fields.value(1);
    xauthority_ = fields.value(2);
    waylandSocket_ = runtimeDir_ + QLatin1Char('/') + kSocketName;
    if (x11Display_.isEmpty()) {
        *why = QStringLiteral("mutter started no Xwayland");
        return false;
    }
    return true;
}

bool Compositor::startWeston(QString* why) {
    QProcess& weston = launchUnprivileged(
        QStringLiteral("weston"),
        {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + kSocketName,
         QStringLiteral("--idle-time=0"), QStringLiteral("--no-config"),
         QStringLiteral("--shell=kiosk-shell.so")},
        baseEnvironment(runtimeDir_));
    waylandSocket_ = runtimeDir_ + QLatin1Char('/') + kSocketName;
    testsupport::waitUntil(
        [&] { return weston.state() == QProcess::NotRunning || QFileInfo::exists(waylandSocket_); },
        std::chrono::seconds(30));
    if (weston.state() == QProcess::NotRunning || !QFileInfo::exists(waylandSocket_)) {
        QFile log(dir_.filePath(kLogFile));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("weston did not start:\n") + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    return true;
}

}  // namespace waylandtest
