<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ExternalAddressSection</name>
    <message>
        <source>Your external IP address has changed</source>
        <translation>Ihre externe IP-Adresse hat sich geändert</translation>
    </message>
    <message>
        <source>Your IP address is now %1. It was previously %2.</source>
        <translation>Ihre IP-Adresse ist jetzt %1. Vorher war sie %2.</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Organisation: %1</source>
        <translation>Organisation: %1</translation>
    </message>
    <message>
        <source>Location: %1</source>
        <translation>Standort: %1</translation>
    </message>
</context>
<context>
    <name>FeedUpdater</name>
    <message>
        <source>The update server could not be reached: %1.</source>
        <translation>Der Aktualisierungsserver war nicht erreichbar: %1.</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>The update server&apos;s answer could not be read: %1.</source>
        <translation>Die Antwort des Aktualisierungsservers war nicht lesbar: %1.</translation>
    </message>
    <message>
        <source>The update server answered with HTTP status %1.</source>
        <translation>Der Aktualisierungsserver antwortete mit HTTP-Status %1.</translation>
    </message>
    <message>
        <source>The update information could not be used: %1.</source>
        <translation>Die Aktualisierungsinformationen waren nicht verwendbar: %1.</translation>
    </message>
    <message>
        <source>This copy&apos;s version (%1) is not a version number.</source>
        <translation>Die Version dieser Kopie (%1) ist keine Versionsnummer.</translation>
    </message>
</context>
<context>
    <name>LocalAddressSection</name>
    <message>
        <source>Interface Name: %1</source>
        <translation>Schnittstelle: %1</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Nicht verbunden</translation>
    </message>
</context>
<context>
    <name>MainInterface</name>
    <message>
        <source>Local IP Addresses</source>
        <translation>Lokale IP-Adressen</translation>
    </message>
    <message>
        <source>External IP Address</source>
        <translation>Externe IP-Adresse</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Aktualisierungen suchen…</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit Tarnwick</source>
        <translation>Tarnwick beenden</translation>
    </message>
</context>
<context>
    <name>PreferencesView</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Show the external address in the status bar</source>
        <translation>Die externe Adresse in der Leiste zeigen</translation>
    </message>
    <message>
        <source>Notify me when the external address changes</source>
        <translation>Benachrichtigen, wenn sich die externe Adresse ändert</translation>
    </message>
    <message>
        <source>Always show details</source>
        <translation>Details immer zeigen</translation>
    </message>
    <message>
        <source>Show interface names, organisation and location without holding Alt, for desktops where Tarnwick cannot read the keyboard</source>
        <translation>Schnittstellennamen, Organisation und Standort ohne gedrückte Alt-Taste zeigen, für Desktops, auf denen Tarnwick die Tastatur nicht lesen kann</translation>
    </message>
    <message>
        <source>Show IPv6 addresses</source>
        <translation>IPv6-Adressen zeigen</translation>
    </message>
    <message>
        <source>List the global IPv6 addresses of the interfaces and look up the public IPv6 address as well</source>
        <translation>Die globalen IPv6-Adressen der Schnittstellen auflisten und auch die öffentliche IPv6-Adresse abfragen</translation>
    </message>
    <message>
        <source>Lookup service:</source>
        <translation>Abfragedienst:</translation>
    </message>
    <message>
        <source>Automatic asks the services in order until one answers; a named service is the only one asked</source>
        <translation>Automatisch fragt die Dienste der Reihe nach, bis einer antwortet; ein benannter Dienst wird als einziger gefragt</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Aktualisierungen</translation>
    </message>
    <message>
        <source>Automatically check for updates</source>
        <translation>Automatisch nach Aktualisierungen suchen</translation>
    </message>
    <message>
        <source>Updates come with the system&apos;s packages.</source>
        <translation>Aktualisierungen kommen mit den Paketen des Systems.</translation>
    </message>
    <message>
        <source>Tarnwick</source>
        <translation>Tarnwick</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Aktualisierungen suchen…</translation>
    </message>
</context>
<context>
    <name>PreferencesViewController</name>
    <message>
        <source>Tarnwick v%1</source>
        <translation>Tarnwick v%1</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
</context>
<context>
    <name>StatusItemManager</name>
    <message>
        <source>Not Connected</source>
        <translation>Nicht verbunden</translation>
    </message>
</context>
<context>
    <name>UpdateDialogs</name>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>You’re up to date!</source>
        <translation>Alles auf dem neuesten Stand!</translation>
    </message>
    <message>
        <source>Tarnwick %1 is currently the newest version available.</source>
        <translation>Tarnwick %1 ist derzeit die neueste verfügbare Version.</translation>
    </message>
    <message>
        <source>A new version of Tarnwick is available!</source>
        <translation>Eine neue Version von Tarnwick ist verfügbar!</translation>
    </message>
    <message>
        <source>Tarnwick %1 is now available — you have %2.</source>
        <translation>Tarnwick %1 ist jetzt verfügbar – Sie haben %2.</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>Download-Seite öffnen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Update check failed</source>
        <translation>Suche nach Aktualisierungen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Versionshinweise:</translation>
    </message>
</context>
</TS>
