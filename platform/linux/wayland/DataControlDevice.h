// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class WaylandConnection;
struct wl_seat;

enum class DataControlProtocol { None, Ext, Wlr };

// The clipboard of one seat, set without a surface, focus or input serial.
class SelectionDevice {
public:
    virtual ~SelectionDevice() = default;
    // Offers the text as the clipboard's whole content until another client takes the
    // clipboard.
    virtual void setText(const QString& text) = 0;
    // False once the compositor has withdrawn the device (its seat went away).
    virtual bool isUsable() const = 0;
};

// The types the text is offered as: what Wayland, X11 (through Xwayland) and older toolkits ask.
inline constexpr const char* kTextMimeTypes[] = {"text/plain;charset=utf-8", "text/plain",
                                                 "UTF8_STRING", "TEXT", "STRING"};

// The bytes handed to a client that asked for the text as mimeType.
QByteArray selectionPayload(const QString& text, const QString& mimeType);

// A device on seat through manager, a data-control manager of the given protocol bound by the
// caller. The device owns manager from here on; seat must outlive it.
std::unique_ptr<SelectionDevice> makeDataControlDevice(DataControlProtocol protocol,
                                                       WaylandConnection& connection, wl_seat* seat,
                                                       void* manager);
