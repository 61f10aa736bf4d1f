// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/wayland/WaylandConnection.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <poll.h>
#include <cerrno>

std::unique_ptr<WaylandConnection> WaylandConnection::connectToSession() {
    // libwayland would fall back to "wayland-0"; a session without the variable has no compositor
    // of its own.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        return nullptr;
    }
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::WaylandConnection(wl_display* display)
    : display_(display),
      readNotifier_(
          std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read)),
      writeNotifier_(
          std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Write)) {
    writeNotifier_->setEnabled(false);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        readAndDispatch(0);
        flush();
    });
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &WaylandConnection::flush);
}

WaylandConnection::~WaylandConnection() {
    readNotifier_.reset();
    writeNotifier_.reset();
    wl_display_disconnect(display_);
}

void WaylandConnection::flush() {
    if (broken_) {
        return;
    }
    if (wl_display_flush(display_) >= 0) {
        writeNotifier_->setEnabled(false);
    } else if (errno == EAGAIN) {
        writeNotifier_->setEnabled(true);
    } else {
        fail();
    }
}

bool WaylandConnection::roundtrip(std::chrono::milliseconds timeout) {
    if (broken_) {
        return false;
    }
    static const wl_callback_listener doneListener = {
        [](void* data, wl_callback* callback, uint32_t) {
            *static_cast<bool*>(data) = true;
            wl_callback_destroy(callback);
        }};
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &doneListener, &done);
    const QDeadlineTimer deadline(timeout);
    while (!done && !broken_ && !deadline.hasExpired()) {
        readAndDispatch(static_cast<int>(deadline.remainingTime()));
    }
    if (!done) {
        wl_callback_destroy(callback);
        flush();
    }
    return done;
}

bool WaylandConnection::readAndDispatch(int timeoutMs) {
    if (broken_) {
        return false;
    }
    // Events already read (by an earlier call) are dispatched before waiting for more.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            fail();
            return false;
        }
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        fail();
        return false;
    }
    pollfd socket{wl_display_get_fd(display_), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&socket, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        wl_display_cancel_read(display_);
        return false;
    }
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
        fail();
        return false;
    }
    return true;
}

void WaylandConnection::fail() {
    if (broken_) {
        return;
    }
    broken_ = true;
    // A closed socket stays readable: watching it further would spin.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    emit broken();
}
