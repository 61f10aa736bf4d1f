// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Window
import QtQuick.Layouts

import org.kde.kirigami as Kirigami
import org.kde.plasma.components as PlasmaComponents3

MouseArea {
    id: compact

    property alias text: label.text
    property bool unexpected: false

    Layout.minimumWidth: label.implicitWidth + Kirigami.Units.smallSpacing * 2
    Layout.preferredWidth: Layout.minimumWidth
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton

    // What the panel shows, for QT_LOGGING_RULES="org.tarnwick.address.debug=true".
    LoggingCategory {
        id: log
        name: "org.tarnwick.address"
        defaultLogLevel: LoggingCategory.Warning
    }

    Accessible.name: label.text
    Accessible.role: Accessible.Button

    PlasmaComponents3.Label {
        id: label
        anchors.centerIn: parent
        // Colour for state alone: the attention colour while the address is not an expected one.
        color: compact.unexpected ? Kirigami.Theme.negativeTextColor : Kirigami.Theme.textColor
        textFormat: Text.PlainText
        elide: Text.ElideNone
    }

    // What is shown and where on the screen, for a test that reads and clicks it.
    function report() {
        if (visible && width > 0 && Window.window) {
            const centre = mapToGlobal(width / 2, height / 2);
            console.debug(log, "compact:", label.text, "at", Math.round(centre.x), Math.round(centre.y));
        }
    }
    onTextChanged: Qt.callLater(report)
    onWidthChanged: Qt.callLater(report)
    onXChanged: Qt.callLater(report)
    onYChanged: Qt.callLater(report)
}
