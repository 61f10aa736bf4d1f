// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/XDisplay.h"

#include "tests/support/Wait.h"

#include <QProcess>

#include <sys/mount.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

constexpr const char* kSocketDir = "/tmp/.X11-unix";

// The mount namespace of the calling thread, by its inode; 0 when it cannot be told.
ino_t mountNamespace() {
    struct stat info {};
    return ::stat("/proc/thread-self/ns/mnt", &info) == 0 ? info.st_ino : 0;
}

// The one this process started in, shared with the rest of the machine (/proc/1 may not be
// ours to look at).
const ino_t startingNamespace = mountNamespace();

// The mount namespaces whose /tmp/.X11-unix was laid here (a process may enter several).
QList<ino_t>& privateNamespaces() {
    static QList<ino_t> namespaces;
    return namespaces;
}

QString lastError(const QString& what) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

bool makeX11SocketsPrivate(QString* why) {
    const ino_t ours = mountNamespace();
    if (ours == 0 || startingNamespace == 0 || ours == startingNamespace) {
        *why = QStringLiteral("not in a mount namespace of our own: /tmp/.X11-unix is shared");
        return false;
    }
    if (privateNamespaces().contains(ours)) {
        return true;
    }
    // The folder every X server makes where it is missing, as they make it.
    if (::mkdir(kSocketDir, 01777) == 0) {
        ::chmod(kSocketDir, 01777);
    } else if (errno != EEXIST) {
        *why = lastError(QStringLiteral("mkdir /tmp/.X11-unix"));
        return false;
    }
    if (::mount("tmpfs", kSocketDir, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                "mode=1777,size=1m") != 0) {
        *why = lastError(QStringLiteral("mounting a tmpfs over /tmp/.X11-unix"));
        return false;
    }
    privateNamespaces().append(ours);
    return true;
}

bool x11SocketsArePrivate() {
    return privateNamespaces().contains(mountNamespace());
}

bool startXvfb(QProcess& process, const QStringList& arguments, QString* display, QString* why) {
    if (!x11SocketsArePrivate()) {
        *why = QStringLiteral(
            "no Xvfb outside a namespace of the test's own: it would replace "
            "the socket of another X server");
        return false;
    }
    process.start(QStringLiteral("Xvfb"),
                  QStringList{QStringLiteral("-displayfd"), QStringLiteral("1")} + arguments);
    if (!process.waitForStarted(10000)) {
        *why = QStringLiteral("Xvfb did not start: ") + process.errorString();
        return false;
    }
    waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; },
              std::chrono::seconds(30));
    const QByteArray number = process.readLine().trimmed();
    if (number.isEmpty()) {
        *why = QStringLiteral("Xvfb named no display");
        return false;
    }
    *display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

}  // namespace testsupport
