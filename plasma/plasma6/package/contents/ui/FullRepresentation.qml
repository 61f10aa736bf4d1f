// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts

import org.kde.kirigami as Kirigami
import org.kde.kquickcontrolsaddons as KQuickControlsAddons
import org.kde.plasma.components as PlasmaComponents3
import org.kde.plasma.extras as PlasmaExtras
import org.kde.plasma.plasma5support as Plasma5Support

// The menu's lines: the local addresses, the external one with its details; a click on an
// address copies it.
PlasmaExtras.Representation {
    id: full

    property var status
    property string panelText
    property bool unexpected
    property string location

    Layout.minimumWidth: Kirigami.Units.gridUnit * 14
    Layout.minimumHeight: Kirigami.Units.gridUnit * 12
    Layout.preferredWidth: Math.max(Layout.minimumWidth, lines.implicitWidth + Kirigami.Units.largeSpacing * 2)
    Layout.preferredHeight: lines.implicitHeight + Kirigami.Units.largeSpacing * 2

    LoggingCategory {
        id: log
        name: "org.tarnwick.address"
        defaultLogLevel: LoggingCategory.Warning
    }

    KQuickControlsAddons.Clipboard {
        id: clipboard
    }

    // Starts the program as its desktop entry does: the command is fixed, nothing from outside.
    Plasma5Support.DataSource {
        id: launcher
        engine: "executable"
        onNewData: sourceName => disconnectSource(sourceName)
    }

    // What the external section says instead of an address, for a test that reads it.
    function reportState(item) {
        if (item.visible) {
            console.debug(log, "state:", item.text);
        }
    }

    function localLabel(line) {
        const kind = line.kind;
        let state = kind;
        if (line.down) {
            state = kind === "" ? i18n("down") : i18n("%1, down", kind);
        }
        return state === "" ? line.address : "%1 (%2)".arg(line.address).arg(state);
    }

    ColumnLayout {
        id: lines
        anchors.fill: parent
        anchors.margins: Kirigami.Units.largeSpacing
        spacing: Kirigami.Units.smallSpacing
        visible: full.status.running

        Kirigami.Heading {
            level: 4
            text: i18n("Local IP Addresses")
        }
        Repeater {
            model: full.status.localAddresses
            delegate: AddressLine {
                required property var modelData
                text: full.localLabel(modelData)
                inUse: modelData.inUse
                onClicked: {
                    clipboard.content = modelData.address;
                    console.debug(log, "copied local:", modelData.address);
                }
            }
        }
        PlasmaComponents3.Label {
            visible: full.status.localAddresses.length === 0
            enabled: false
            text: i18n("Not Connected")
        }

        Kirigami.Heading {
            level: 4
            Layout.topMargin: Kirigami.Units.smallSpacing
            text: i18n("External IP Address")
        }
        PlasmaComponents3.Label {
            visible: full.unexpected
            color: Kirigami.Theme.negativeTextColor
            text: i18n("Unexpected address")
        }
        AddressLine {
            visible: full.status.externalAddress !== ""
            text: full.status.externalAddressV6 !== "" && full.status.externalAddressV6 !== full.status.externalAddress ? "%1  %2".arg(full.status.externalAddress).arg(full.status.externalAddressV6) : full.status.externalAddress
            negative: full.unexpected
            onClicked: {
                full.status.copy("external");
                console.debug(log, "copied external");
            }
        }
        PlasmaComponents3.Label {
            id: externalState
            visible: full.status.externalAddress === ""
            enabled: false
            text: full.panelText
            // Qt.callLater runs a function once however often it is asked: one for each item.
            function report() {
                full.reportState(externalState);
            }
            onTextChanged: Qt.callLater(report)
            onVisibleChanged: Qt.callLater(report)
            Component.onCompleted: Qt.callLater(report)
        }
        PlasmaComponents3.Label {
            visible: full.status.externalAddress !== "" && full.status.organisation !== ""
            Layout.leftMargin: Kirigami.Units.largeSpacing
            opacity: 0.7
            text: full.status.organisation
        }
        PlasmaComponents3.Label {
            visible: full.status.externalAddress !== "" && full.location !== ""
            Layout.leftMargin: Kirigami.Units.largeSpacing
            opacity: 0.7
            text: full.location
        }
        Item {
            Layout.fillHeight: true
        }
    }

    PlasmaExtras.PlaceholderMessage {
        id: notRunning
        anchors.centerIn: parent
        width: parent.width - Kirigami.Units.largeSpacing * 4
        visible: !full.status.running
        function report() {
            full.reportState(notRunning);
        }
        onVisibleChanged: Qt.callLater(report)
        Component.onCompleted: Qt.callLater(report)
        iconName: "tarnwick"
        text: i18n("Tarnwick is not running")

        PlasmaComponents3.Button {
            id: startButton
            Layout.alignment: Qt.AlignHCenter
            icon.name: "media-playback-start"
            text: i18n("Start Tarnwick")
            onClicked: launcher.connectSource("tarnwick")

            // Where the button is on the screen, for a test that clicks it.
            function report() {
                if (visible && width > 0) {
                    const centre = mapToGlobal(width / 2, height / 2);
                    console.debug(log, "button:", text, "at", Math.round(centre.x), Math.round(centre.y));
                }
            }
            onVisibleChanged: Qt.callLater(report)
            onXChanged: Qt.callLater(report)
            onYChanged: Qt.callLater(report)
            onWidthChanged: Qt.callLater(report)
        }
    }
}
