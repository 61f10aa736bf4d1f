// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Window
import QtQuick.Layouts

import org.kde.kirigami as Kirigami
import org.kde.plasma.components as PlasmaComponents3

// One address: a click copies it; the address the route leaves by is marked.
PlasmaComponents3.ItemDelegate {
    id: line

    property bool negative: false
    property bool inUse: false

    Layout.fillWidth: true
    contentItem: RowLayout {
        spacing: Kirigami.Units.smallSpacing
        Kirigami.Icon {
            source: "checkmark"
            opacity: line.inUse ? 1 : 0
            Layout.preferredWidth: Kirigami.Units.iconSizes.small
            Layout.preferredHeight: Kirigami.Units.iconSizes.small
        }
        PlasmaComponents3.Label {
            Layout.fillWidth: true
            text: line.text
            color: line.negative ? Kirigami.Theme.negativeTextColor : Kirigami.Theme.textColor
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }

    PlasmaComponents3.ToolTip.text: i18n("Copy")
    PlasmaComponents3.ToolTip.visible: hovered
    PlasmaComponents3.ToolTip.delay: Kirigami.Units.toolTipDelay

    LoggingCategory {
        id: log
        name: "org.tarnwick.address"
        defaultLogLevel: LoggingCategory.Warning
    }

    // Where the line is on the screen, for a test that clicks it.
    function report() {
        if (visible && width > 0 && Window.window) {
            const centre = mapToGlobal(width / 2, height / 2);
            console.debug(log, "line:", text, "at", Math.round(centre.x), Math.round(centre.y));
        }
    }
    onTextChanged: Qt.callLater(report)
    onVisibleChanged: Qt.callLater(report)
    onYChanged: Qt.callLater(report)
    onWidthChanged: Qt.callLater(report)
}
