// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/wayland/DataControlClient.h"

#include "platform/linux/wayland/DataControlProtocols.h"
#include "platform/linux/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

DataControlProtocol chooseDataControlProtocol(const DataControlGlobals& globals) {
    if (!globals.seat) {
        return DataControlProtocol::None;
    }
    if (globals.extManagerVersion >= 1) {
        return DataControlProtocol::Ext;
    }
    if (globals.wlrManagerVersion >= 1) {
        return DataControlProtocol::Wlr;
    }
    return DataControlProtocol::None;
}

namespace {

// Version 2 of the wlroots manager adds the primary selection, whose events our device
// handles; a version-1 manager serves the clipboard all the same.
constexpr std::uint32_t kWlrManagerVersion = 2;

}  // namespace

std::unique_ptr<DataControlClient> DataControlClient::connectToSession(
    std::chrono::milliseconds timeout) {
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::connectToSession();
    if (!connection) {
        return nullptr;
    }
    std::unique_ptr<DataControlClient> client(new DataControlClient(std::move(connection)));
    if (!client->discover(timeout)) {
        return nullptr;
    }
    return client;
}

DataControlClient::DataControlClient(std::unique_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {}

DataControlClient::~DataControlClient() {
    // Every object goes before the connection that carries it.
    device_.reset();
    if (seat_) {
        wl_seat_destroy(seat_);
    }
    if (registry_) {
        wl_registry_destroy(registry_);
    }
    connection_->flush();
}

SelectionDevice* DataControlClient::device() const {
    return device_ && device_->isUsable() ? device_.get() : nullptr;
}

bool DataControlClient::discover(std::chrono::milliseconds timeout) {
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
            auto* client = static_cast<DataControlClient*>(data);
            if (std::strcmp(interface, wl_seat_interface.name) == 0) {
                // The first seat: a desktop session has one.
                if (!client->globals_.seat) {
                    client->globals_.seat = true;
                    client->seatName_ = name;
                }
            } else if (std::strcmp(interface, datacontrol::Ext::managerInterface().name) == 0) {
                client->globals_.extManagerVersion = version;
                client->extManagerName_ = name;
            } else if (std::strcmp(interface, datacontrol::Wlr::managerInterface().name) == 0) {
                client->globals_.wlrManagerVersion = version;
                client->wlrManagerName_ = name;
            }
        },
        // A seat that goes ends its device with "finished"; nothing else is followed.
        [](void*, wl_registry*, uint32_t) {}};

    registry_ = wl_display_get_registry(connection_->display());
    wl_registry_add_listener(registry_, &listener, this);
    if (!connection_->roundtrip(timeout)) {
        return false;
    }
    protocol_ = chooseDataControlProtocol(globals_);
    if (protocol_ == DataControlProtocol::None) {
        return true;
    }
    // The seat's own requests and events are not used: version 1 is enough.
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry_, seatName_, &wl_seat_interface, 1));
    void* manager = nullptr;
    if (protocol_ == DataControlProtocol::Ext) {
        manager =
            wl_registry_bind(registry_, extManagerName_, &datacontrol::Ext::managerInterface(), 1);
    } else {
        manager =
            wl_registry_bind(registry_, wlrManagerName_, &datacontrol::Wlr::managerInterface(),
                             std::min(globals_.wlrManagerVersion, kWlrManagerVersion));
    }
    device_ = makeDataControlDevice(protocol_, *connection_, seat_, manager);
    connection_->flush();
    return true;
}
