// SPDX-License-Identifier: GPL-3.0-or-later
// Which way of copying and which Qt platform a session gets.
#include "platform/linux/clipboard/PasteboardChoice.h"
#include "platform/linux/wayland/DataControlClient.h"
#include "platform/linux/wayland/QtPlatformChoice.h"

#include <gtest/gtest.h>

namespace {

// Checks the decisions a session forces on the program as tables of plain values, so no
// compositor, display or clipboard is needed: which way to copy, which data-control protocol to
// use, and which Qt platform to ask for. The last test pins the bytes handed out for an offered
// text type. Each table row builds the input of one function call and names the row or its input
// on failure, so a new kind of session is covered by adding a row.
TEST(PasteboardChoiceTest, TableOfSessions) {
    struct Case {
        const char* what;
        PasteboardSituation situation;
        PasteboardKind expected;
    };
    // The flags after the platform name read, by the labels, as our own connection, a seat and a
    // data-control manager. DataControl needs all three. Without a manager, xcb falls back to Qt's
    // clipboard if there is a seat, while "wayland-egl" counts as Wayland just as "wayland" does.
    const Case cases[] = {
        {"X11 session", {"xcb", false, false, false}, PasteboardKind::QtClipboard},
        {"sway/KWin, Qt on Wayland", {"wayland", true, true, true}, PasteboardKind::DataControl},
        {"sway/KWin, Qt on xcb", {"xcb", true, true, true}, PasteboardKind::DataControl},
        {"GNOME, Qt on xcb (bridged)", {"xcb", true, true, false}, PasteboardKind::QtClipboard},
        {"GNOME, Qt on Wayland", {"wayland", true, true, false}, PasteboardKind::AddressWindow},
        {"no seat, Qt on Wayland", {"wayland", true, false, false}, PasteboardKind::AddressWindow},
        {"no seat, Qt on xcb", {"xcb", true, false, false}, PasteboardKind::AddressWindow},
        {"manager but no seat", {"wayland", true, false, true}, PasteboardKind::AddressWindow},
        {"Qt on Wayland, our connection failed",
         {"wayland-egl", false, false, false},
         PasteboardKind::AddressWindow},
        {"offscreen", {"offscreen", false, false, false}, PasteboardKind::QtClipboard},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choosePasteboard(c.situation), c.expected) << c.what;
    }
}

TEST(PasteboardChoiceTest, StandardDataControlBeforeTheWlrootsOne) {
    struct Case {
        DataControlGlobals globals;
        DataControlProtocol expected;
    };
    // Version 0 stands for a manager that is not offered. The two numbers are not compared with
    // each other: {true, 1, 2} still gives Ext. Without a seat neither protocol is chosen.
    const Case cases[] = {
        {{true, 1, 2}, DataControlProtocol::Ext},  {{true, 0, 2}, DataControlProtocol::Wlr},
        {{true, 0, 1}, DataControlProtocol::Wlr},  {{true, 1, 0}, DataControlProtocol::Ext},
        {{true, 0, 0}, DataControlProtocol::None}, {{false, 1, 2}, DataControlProtocol::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseDataControlProtocol(c.globals), c.expected)
            << "seat " << c.globals.seat << " ext " << c.globals.extManagerVersion << " wlr "
            << c.globals.wlrManagerVersion;
    }
}

TEST(QtPlatformChoiceTest, XcbOnlyForWaylandWithX11AndNoChoiceOfTheUser) {
    struct Case {
        QStringList variables;
        QByteArray expected;
    };
    const Case cases[] = {
        {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, "xcb;wayland"},
        {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM="}, "xcb;wayland"},
        {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"}, ""},
        {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=offscreen"}, ""},
        {{"WAYLAND_DISPLAY=wayland-0"}, ""},
        {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY="}, ""},
        {{"DISPLAY=:0"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        for (const QString& variable : c.variables) {
            // Splits at the first equals sign: "DISPLAY=:0" gives the name DISPLAY and the value
            // ":0". "DISPLAY=" is inserted with an empty value, which differs from a variable that
            // is not there.
            const qsizetype equals = variable.indexOf(QLatin1Char('='));
            environment.insert(variable.left(equals), variable.mid(equals + 1));
        }
        EXPECT_EQ(qtPlatformForSession(environment), c.expected)
            << qPrintable(c.variables.join(' '));
    }
}

TEST(SelectionPayloadTest, EveryOfferedTypeCarriesTheAddress) {
    for (const char* mimeType : kTextMimeTypes) {
        EXPECT_EQ(selectionPayload(QStringLiteral("192.0.2.10"), QString::fromLatin1(mimeType)),
                  QByteArray("192.0.2.10"))
            << mimeType;
    }
    // An ASCII address has the same bytes in either encoding, so the types are told apart here by
    // é: two bytes in UTF-8, the single byte E9 in the Latin-1 of STRING.
    const QString text = QStringLiteral("caf\u00e9");
    EXPECT_EQ(selectionPayload(text, QStringLiteral("text/plain;charset=utf-8")), text.toUtf8());
    EXPECT_EQ(selectionPayload(text, QStringLiteral("STRING")), QByteArray("caf\xe9"));
}

}  // namespace
