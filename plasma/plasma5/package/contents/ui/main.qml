// SPDX-License-Identifier: GPL-3.0-or-later
// The external address as panel text, for Plasma 5. The running Tarnwick's D-Bus object is
// read through the plugin org.tarnwick.address, which is told of every change.
import QtQuick 2.15
import QtQuick.Layouts 1.15
import org.kde.plasma.plasmoid 2.0
import org.kde.plasma.core 2.0 as PlasmaCore
import org.kde.plasma.components 3.0 as PlasmaComponents3
import org.kde.plasma.extras 2.0 as PlasmaExtras
import org.kde.kquickcontrolsaddons 2.0 as KQuickControlsAddons
import org.tarnwick.address 1.0 as Tarnwick

Item {
    id: root

    // The menu's own words for each state.
    readonly property string stateText: {
        switch (status.state) {
        case "address":
            return status.externalAddress
        case "not-connected":
            return i18n("Not Connected")
        case "off":
            return i18n("Lookups off")
        case "failed":
            return i18n("No answer from the lookup services")
        case "not-running":
            return i18n("Tarnwick is not running")
        default:
            return i18n("Looking up…")
        }
    }
    readonly property bool attention: status.state === "address" && !status.expected
    readonly property string location: [status.city, status.country].filter(function (part) {
        return part.length > 0
    }).join(", ")

    function localLabel(line) {
        var state = line.up ? line.kind
                            : (line.kind.length > 0 ? i18n("%1, down", line.kind) : i18n("down"))
        return state.length > 0 ? line.address + " (" + state + ")" : line.address
    }

    Tarnwick.Status {
        id: status
    }

    KQuickControlsAddons.Clipboard {
        id: clipboard
    }

    Plasmoid.icon: "tarnwick"
    Plasmoid.toolTipMainText: stateText
    Plasmoid.toolTipSubText: status.state === "address"
                             ? [status.organisation, location].filter(function (part) {
                                 return part.length > 0
                             }).join("\n")
                             : ""
    Plasmoid.preferredRepresentation: Plasmoid.compactRepresentation

    Plasmoid.compactRepresentation: MouseArea {
        Layout.minimumWidth: compactLabel.implicitWidth + 2 * PlasmaCore.Units.smallSpacing
        Layout.preferredWidth: Layout.minimumWidth
        hoverEnabled: true
        onClicked: plasmoid.expanded = !plasmoid.expanded

        PlasmaComponents3.Label {
            id: compactLabel
            anchors.centerIn: parent
            text: root.stateText
            color: root.attention ? PlasmaCore.Theme.negativeTextColor : PlasmaCore.Theme.textColor
            Accessible.name: text
        }
    }

    Plasmoid.fullRepresentation: ColumnLayout {
        Layout.minimumWidth: PlasmaCore.Units.gridUnit * 14
        Layout.minimumHeight: implicitHeight
        spacing: PlasmaCore.Units.smallSpacing

        ColumnLayout {
            visible: !status.running
            Layout.fillWidth: true

            PlasmaExtras.Heading {
                level: 4
                text: i18n("Tarnwick is not running")
            }
            PlasmaComponents3.Button {
                text: i18n("Start Tarnwick")
                icon.name: "tarnwick"
                onClicked: status.start()
            }
        }

        ColumnLayout {
            visible: status.running
            Layout.fillWidth: true
            spacing: 0

            PlasmaExtras.Heading {
                level: 4
                text: i18n("Local IP Addresses")
            }
            Repeater {
                model: status.localAddresses
                delegate: PlasmaComponents3.ItemDelegate {
                    Layout.fillWidth: true
                    text: root.localLabel(modelData)
                    font.bold: modelData.inUse
                    onClicked: {
                        clipboard.content = modelData.address
                        plasmoid.expanded = false
                    }
                }
            }
            PlasmaComponents3.Label {
                visible: status.localAddresses.length === 0
                text: i18n("Not Connected")
                enabled: false
            }

            PlasmaExtras.Heading {
                level: 4
                text: i18n("External IP Address")
            }
            PlasmaComponents3.Label {
                visible: root.attention
                text: i18n("Unexpected address")
                color: PlasmaCore.Theme.negativeTextColor
            }
            PlasmaComponents3.ItemDelegate {
                visible: status.state === "address"
                Layout.fillWidth: true
                text: status.externalAddress
                onClicked: {
                    status.copyExternal()
                    plasmoid.expanded = false
                }
            }
            PlasmaComponents3.ItemDelegate {
                visible: status.state === "address" && status.externalAddressV6.length > 0
                         && status.externalAddressV6 !== status.externalAddress
                Layout.fillWidth: true
                text: status.externalAddressV6
                onClicked: {
                    clipboard.content = status.externalAddressV6
                    plasmoid.expanded = false
                }
            }
            PlasmaComponents3.Label {
                visible: status.state !== "address"
                text: root.stateText
                enabled: false
            }
            PlasmaComponents3.Label {
                visible: status.state === "address" && status.organisation.length > 0
                text: i18n("Organisation: %1", status.organisation)
                enabled: false
            }
            PlasmaComponents3.Label {
                visible: status.state === "address" && root.location.length > 0
                text: i18n("Location: %1", root.location)
                enabled: false
            }
        }
    }
}
