// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two data-control protocols side by side. They are the same protocol under two names (the
// standard one and its wlroots predecessor), so one device class serves both through these.

#include <wayland/ext-data-control-v1-client-protocol.h>
#include <wayland/wlr-data-control-unstable-v1-client-protocol.h>

namespace datacontrol {

struct Ext {
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using Source = ext_data_control_source_v1;
    using SourceListener = ext_data_control_source_v1_listener;
    using Offer = ext_data_control_offer_v1;

    static const wl_interface& managerInterface() { return ext_data_control_manager_v1_interface; }
    static Device* getDevice(Manager* m, wl_seat* s) {
        return ext_data_control_manager_v1_get_data_device(m, s);
    }
    static Source* createSource(Manager* m) {
        return ext_data_control_manager_v1_create_data_source(m);
    }
    static void destroy(Manager* m) { ext_data_control_manager_v1_destroy(m); }
    static void addListener(Device* d, const DeviceListener* l, void* data) {
        ext_data_control_device_v1_add_listener(d, l, data);
    }
    static void setSelection(Device* d, Source* s) {
        ext_data_control_device_v1_set_selection(d, s);
    }
    static void destroy(Device* d) { ext_data_control_device_v1_destroy(d); }
    static void addListener(Source* s, const SourceListener* l, void* data) {
        ext_data_control_source_v1_add_listener(s, l, data);
    }
    static void offer(Source* s, const char* mimeType) {
        ext_data_control_source_v1_offer(s, mimeType);
    }
    static void destroy(Source* s) { ext_data_control_source_v1_destroy(s); }
    static void destroy(Offer* o) { ext_data_control_offer_v1_destroy(o); }
};

struct Wlr {
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using Source = zwlr_data_control_source_v1;
    using SourceListener = zwlr_data_control_source_v1_listener;
    using Offer = zwlr_data_control_offer_v1;

    static const wl_interface& managerInterface() { return zwlr_data_control_manager_v1_interface; }
    static Device* getDevice(Manager* m, wl_seat* s) {
        return zwlr_data_control_manager_v1_get_data_device(m, s);
    }
    static Source* createSource(Manager* m) {
        return zwlr_data_control_manager_v1_create_data_source(m);
    }
    static void destroy(Manager* m) { zwlr_data_control_manager_v1_destroy(m); }
    static void addListener(Device* d, const DeviceListener* l, void* data) {
        zwlr_data_control_device_v1_add_listener(d, l, data);
    }
    static void setSelection(Device* d, Source* s) {
        zwlr_data_control_device_v1_set_selection(d, s);
    }
    static void destroy(Device* d) { zwlr_data_control_device_v1_destroy(d); }
    static void addListener(Source* s, const SourceListener* l, void* data) {
        zwlr_data_control_source_v1_add_listener(s, l, data);
    }
    static void offer(Source* s, const char* mimeType) {
        zwlr_data_control_source_v1_offer(s, mimeType);
    }
    static void destroy(Source* s) { zwlr_data_control_source_v1_destroy(s); }
    static void destroy(Offer* o) { zwlr_data_control_offer_v1_destroy(o); }
};

}  // namespace datacontrol
