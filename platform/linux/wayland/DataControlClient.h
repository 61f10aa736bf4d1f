// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/wayland/DataControlDevice.h"

#include <chrono>
#include <cstdint>
#include <memory>

class WaylandConnection;
struct wl_registry;
struct wl_seat;

// What a compositor announces that matters for copying without focus. A version of 0 means
// the global is not offered.
struct DataControlGlobals {
    bool seat = false;
    std::uint32_t extManagerVersion = 0;
    std::uint32_t wlrManagerVersion = 0;
};

// The standard protocol where offered, else the wlroots one; neither without a seat, since a
// device belongs to a seat.
DataControlProtocol chooseDataControlProtocol(const DataControlGlobals& globals);

// Our own Wayland connection, what its compositor offers, and a data-control device on its
// first seat when the compositor offers data-control.
class DataControlClient {
public:
    // Nothing when there is no Wayland session or its compositor does not answer within
    // timeout.
    static std::unique_ptr<DataControlClient> connectToSession(
        std::chrono::milliseconds timeout = std::chrono::seconds(3));

    ~DataControlClient();
    DataControlClient(const DataControlClient&) = delete;
    DataControlClient& operator=(const DataControlClient&) = delete;

    const DataControlGlobals& globals() const { return globals_; }
    DataControlProtocol protocol() const { return protocol_; }
    // The device while it can be used: data-control offered, the seat still there and the
    // connection alive.
    SelectionDevice* device() const;

private:
    explicit DataControlClient(std::unique_ptr<WaylandConnection> connection);
    bool discover(std::chrono::milliseconds timeout);

    std::unique_ptr<WaylandConnection> connection_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seatName_ = 0;
    std::uint32_t extManagerName_ = 0;
    std::uint32_t wlrManagerName_ = 0;
    DataControlGlobals globals_;
    DataControlProtocol protocol_ = DataControlProtocol::None;
    std::unique_ptr<SelectionDevice> device_;
};
