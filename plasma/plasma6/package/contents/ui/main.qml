// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

import org.kde.kirigami as Kirigami
import org.kde.plasma.core as PlasmaCore
import org.kde.plasma.plasmoid

// The external address as panel text, the menu's lines in the popup.
PlasmoidItem {
    id: root

    TarnwickStatus {
        id: tarnwick
    }

    // What the tooltip is given, for QT_LOGGING_RULES="org.tarnwick.address.debug=true".
    LoggingCategory {
        id: log
        name: "org.tarnwick.address"
        defaultLogLevel: LoggingCategory.Warning
    }

    // What the panel shows: the address, or where the lookup stands in the menu's own words.
    readonly property string panelText: {
        if (!tarnwick.running) {
            return i18n("Tarnwick is not running");
        }
        // The first read is under way: nothing to say yet.
        if (!tarnwick.known) {
            return "";
        }
        if (tarnwick.lookupState === "off") {
            return i18n("Lookups off");
        }
        if (!tarnwick.reachable) {
            return i18n("Not Connected");
        }
        if (tarnwick.externalAddress !== "") {
            return tarnwick.externalAddress;
        }
        if (tarnwick.lookupState === "failed") {
            return i18n("No answer from the lookup services");
        }
        return i18n("Looking up…");
    }
    readonly property bool unexpected: tarnwick.running && tarnwick.externalAddress !== "" && !tarnwick.expected
    readonly property string location: [tarnwick.city, tarnwick.country].filter(part => part !== "").join(", ")

    Plasmoid.icon: "tarnwick"
    Plasmoid.status: unexpected ? PlasmaCore.Types.NeedsAttentionStatus : PlasmaCore.Types.ActiveStatus

    toolTipMainText: unexpected ? i18n("Unexpected address: %1", panelText) : panelText
    toolTipSubText: tarnwick.externalAddress === "" ? "" : [tarnwick.organisation, location].filter(part => part !== "").join("\n")
    onToolTipMainTextChanged: Qt.callLater(reportToolTip)
    onToolTipSubTextChanged: Qt.callLater(reportToolTip)
    function reportToolTip() {
        console.debug(log, "tooltip:", JSON.stringify([toolTipMainText, toolTipSubText]));
    }

    // On a panel the text, the menu's lines in a popup; on the desktop, with room, the lines.
    switchWidth: Kirigami.Units.gridUnit * 12
    switchHeight: Kirigami.Units.gridUnit * 8

    compactRepresentation: CompactRepresentation {
        text: root.panelText
        unexpected: root.unexpected
        onClicked: root.expanded = !root.expanded
    }

    fullRepresentation: FullRepresentation {
        status: tarnwick
        panelText: root.panelText
        unexpected: root.unexpected
        location: root.location
    }
}
