// SPDX-License-Identifier: GPL-3.0-or-later
// A widget's compact form with its popup, as a panel shows them. Debian 12 ships the desktop's
// own shell in plasma-desktop, which the tests do not need: plasmawindowed takes this one.
import QtQuick 2.15
import QtQuick.Layouts 1.15
import org.kde.plasma.core 2.0 as PlasmaCore

PlasmaCore.ToolTipArea {
    id: root

    property Item fullRepresentation
    property Item compactRepresentation

    anchors.fill: parent
    mainText: plasmoid.toolTipMainText
    subText: plasmoid.toolTipSubText

    onCompactRepresentationChanged: {
        if (compactRepresentation) {
            compactRepresentation.parent = root
            compactRepresentation.anchors.fill = root
            compactRepresentation.visible = true
        }
    }
    onFullRepresentationChanged: {
        if (fullRepresentation) {
            fullRepresentation.parent = popupContent
            fullRepresentation.anchors.fill = popupContent
        }
    }

    PlasmaCore.Dialog {
        id: popup
        objectName: "popupWindow"
        flags: Qt.WindowStaysOnTopHint
        location: PlasmaCore.Types.TopEdge
        visualParent: root.compactRepresentation
        visible: plasmoid.expanded && root.fullRepresentation
        hideOnWindowDeactivate: false
        mainItem: Item {
            id: popupContent
            width: root.fullRepresentation ? root.fullRepresentation.Layout.minimumWidth : 0
            height: root.fullRepresentation ? root.fullRepresentation.Layout.minimumHeight : 0
        }
        onVisibleChanged: {
            if (!visible) {
                plasmoid.expanded = false
            }
        }
    }
}
