// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <chrono>
#include <memory>

class QSocketNotifier;
struct wl_display;

// A connection of our own to the Wayland compositor, beside Qt's (which may be on X11).
// Events are read and dispatched on the Qt main thread whenever the socket has data, so the
// listeners of every object made on it run there too.
class WaylandConnection final : public QObject {
    Q_OBJECT
public:
    // The compositor named by WAYLAND_DISPLAY; nothing when it is unset or cannot be reached.
    static std::unique_ptr<WaylandConnection> connectToSession();

    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }

    // Sends the requests made so far; what the socket cannot take now goes once it can.
    void flush();
    // Waits until the compositor has handled everything sent so far, dispatching what it sends
    // meanwhile. False when it did not answer in time or the connection failed.
    bool roundtrip(std::chrono::milliseconds timeout);

    // The compositor went away or ended the connection for a protocol error; nothing sent on it
    // arrives any more.
    bool isBroken() const { return broken_; }

signals:
    void broken();

private:
    explicit WaylandConnection(wl_display* display);
    // Reads what arrives within timeoutMs and dispatches it; false when nothing came.
    bool readAndDispatch(int timeoutMs);
    void fail();

    wl_display* display_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    bool broken_ = false;
};
