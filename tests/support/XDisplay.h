// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace testsupport {

// An X server listens on /tmp/.X11-unix/X<n> and on the same name among the abstract sockets,
// and replaces a socket file of that name it finds. The abstract ones are per network
// namespace; this lays a fresh tmpfs of our own over /tmp/.X11-unix in the calling thread's
// mount namespace (which must be a private one, not the one the process started in:
// enterNewNetworkNamespace makes it and calls this), so that X servers started afterwards take
// no other server's socket, and remove none.
bool makeX11SocketsPrivate(QString* why);
// Whether the calling thread's /tmp/.X11-unix is the one makeX11SocketsPrivate laid.
bool x11SocketsArePrivate();

// Starts Xvfb on process with -displayfd and the given further arguments, once the sockets are
// private, and waits until it names its display; display is then ":<n>".
bool startXvfb(QProcess& process, const QStringList& arguments, QString* display, QString* why);

}  // namespace testsupport
