// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/session/ClosedOutput.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

bool quitWhenOutputCloses(QCoreApplication& application) {
    struct stat output {};
    if (fstat(STDOUT_FILENO, &output) != 0 || !S_ISFIFO(output.st_mode)) {
        return false;
    }
    // The writing end of a pipe never becomes readable; the event loop wakes it for the error
    // condition that a closed reader raises.
    auto* notifier = new QSocketNotifier(STDOUT_FILENO, QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
        pollfd check{STDOUT_FILENO, 0, 0};
        if (poll(&check, 1, 0) == 1 && (check.revents & (POLLERR | POLLHUP)) != 0) {
            notifier->setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return true;
}
