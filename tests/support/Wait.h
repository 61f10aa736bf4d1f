// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <functional>

namespace testsupport {

// Scales every deadline, for slow or instrumented builds (TARNWICK_TEST_TIMEOUT_SCALE).
inline int timeoutScale() {
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("TARNWICK_TEST_TIMEOUT_SCALE", &ok);
    return ok && scale > 0 ? scale : 1;
}

// Serves the event loop until the condition holds or the (scaled) deadline passes.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(timeout * timeoutScale());
    while (!condition()) {
        if (deadline.hasExpired()) {
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Serves the event loop for a while: for checks that something does NOT happen.
inline void serveEventsFor(std::chrono::milliseconds duration) {
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

}  // namespace testsupport
