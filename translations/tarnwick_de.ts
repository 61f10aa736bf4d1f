<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unerwartetes Argument: %1</translation>
    </message>
    <message>
        <source>--format goes with --watch.</source>
        <translation>--format gehört zu --watch.</translation>
    </message>
    <message>
        <source>Unknown format: %1 (text, json or waybar)</source>
        <translation>Unbekanntes Format: %1 (text, json oder waybar)</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>External address:</source>
        <translation>Externe Adresse:</translation>
    </message>
    <message>
        <source>IPv6 address:</source>
        <translation>IPv6-Adresse:</translation>
    </message>
    <message>
        <source>Organisation:</source>
        <translation>Organisation:</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Standort:</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Quelle:</translation>
    </message>
    <message>
        <source>No external address</source>
        <translation>Keine externe Adresse</translation>
    </message>
    <message>
        <source>No history is kept here.</source>
        <translation>Hier wird kein Verlauf geführt.</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Organisation</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>standard output is closed</source>
        <translation>die Standardausgabe ist geschlossen</translation>
    </message>
    <message>
        <source>cannot write the output: %1</source>
        <translation>die Ausgabe kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Looking up…</source>
        <translation>Wird abgefragt…</translation>
    </message>
    <message>
        <source>No answer from the lookup services</source>
        <translation>Keine Antwort von den Abfragediensten</translation>
    </message>
    <message>
        <source>Lookups off</source>
        <translation>Abfragen aus</translation>
    </message>
    <message>
        <source>Usage: tarnwick [--list | --json | --watch [--format text|json|waybar]] [--no-lookup] | --history [--json] | --copy [external|local] | --help | --version</source>
        <translation>Aufruf: tarnwick [--list | --json | --watch [--format text|json|waybar]] [--no-lookup] | --history [--json] | --copy [external|local] | --help | --version</translation>
    </message>
    <message>
        <source>Without options, Tarnwick starts in the status area.

  --list            print the local addresses and the external address
  --json            print the same as one JSON object
  --watch           print a line now and one at every change, until interrupted
  --format FORMAT   how --watch prints: text (default), json or waybar
  --no-lookup       ask no lookup service; the external address stays unknown
                    unless the running Tarnwick knows it
  --history         print the recorded changes of the external address, newest
                    first; with --json as one JSON array
  --copy [WHICH]    have the running Tarnwick copy an address to the clipboard
                    and print it: external (default) or local (the one in use)
  -h, --help        print this help
  -v, --version     print the version

The running Tarnwick of this session is asked when there is one; otherwise the
command reads the network and looks the external address up itself.
Exit status: 0 on success, 1 on an error, 2 on a usage error.
</source>
        <translation>Ohne Optionen startet Tarnwick im Statusbereich.

  --list            die lokalen Adressen und die externe Adresse ausgeben
  --json            dasselbe als ein JSON-Objekt ausgeben
  --watch           jetzt eine Zeile ausgeben und eine bei jeder Änderung, bis zur Unterbrechung
  --format FORMAT   wie --watch ausgibt: text (Vorgabe), json oder waybar
  --no-lookup       keinen Abfragedienst fragen; die externe Adresse bleibt unbekannt,
                    außer das laufende Tarnwick kennt sie
  --history         die aufgezeichneten Änderungen der externen Adresse ausgeben, die
                    neueste zuerst; mit --json als ein JSON-Array
  --copy [WELCHE]   das laufende Tarnwick eine Adresse in die Zwischenablage kopieren
                    lassen und sie ausgeben: external (Vorgabe) oder local (die benutzte)
  -h, --help        diese Hilfe ausgeben
  -v, --version     die Version ausgeben

Läuft Tarnwick in dieser Sitzung, wird es gefragt; sonst liest der Befehl das Netz
und fragt die externe Adresse selbst ab.
Rückgabewert: 0 bei Erfolg, 1 bei einem Fehler, 2 bei falschem Aufruf.
</translation>
    </message>
    <message>
        <source>Unknown address to copy: %1 (external or local)</source>
        <translation>Unbekannte Adresse zum Kopieren: %1 (external oder local)</translation>
    </message>
    <message>
        <source>Give one of --list, --json, --watch, --history, --copy, --help or --version.</source>
        <translation>Geben Sie eine der Optionen --list, --json, --watch, --history, --copy, --help oder --version an.</translation>
    </message>
    <message>
        <source>Give only one of --list, --json, --watch, --history, --copy, --help or --version.</source>
        <translation>Geben Sie nur eine der Optionen --list, --json, --watch, --history, --copy, --help oder --version an.</translation>
    </message>
    <message>
        <source>no external address to copy</source>
        <translation>keine externe Adresse zum Kopieren</translation>
    </message>
    <message>
        <source>no local address to copy</source>
        <translation>keine lokale Adresse zum Kopieren</translation>
    </message>
    <message>
        <source>Tarnwick is not running; start it to copy an address</source>
        <translation>Tarnwick läuft nicht; starten Sie es, um eine Adresse zu kopieren</translation>
    </message>
    <message>
        <source>the running Tarnwick refused to copy: %1</source>
        <translation>das laufende Tarnwick hat das Kopieren abgelehnt: %1</translation>
    </message>
</context>
<context>
    <name>ExpectedAddressRules</name>
    <message>
        <source>Its organisation is not known; expected: %1.</source>
        <translation>Ihre Organisation ist nicht bekannt; erwartet: %1.</translation>
    </message>
    <message>
        <source>Its organisation, %1, is not one of: %2.</source>
        <translation>Ihre Organisation, %1, ist keine von: %2.</translation>
    </message>
    <message>
        <source>Its country is not known; expected: %1.</source>
        <translation>Ihr Land ist nicht bekannt; erwartet: %1.</translation>
    </message>
    <message>
        <source>Its country, %1, is not one of: %2.</source>
        <translation>Ihr Land, %1, ist keines von: %2.</translation>
    </message>
    <message>
        <source>It is in none of the ranges %1.</source>
        <translation>Sie liegt in keinem der Bereiche %1.</translation>
    </message>
    <message>
        <source>No VPN interface carries the default route.</source>
        <translation>Keine VPN-Schnittstelle trägt die Standardroute.</translation>
    </message>
</context>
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
    <message>
        <source>Lookups off</source>
        <translation>Abfragen aus</translation>
    </message>
    <message>
        <source>Looking up…</source>
        <translation>Wird abgefragt…</translation>
    </message>
    <message>
        <source>No answer from the lookup services</source>
        <translation>Keine Antwort von den Abfragediensten</translation>
    </message>
    <message>
        <source>Unexpected address</source>
        <translation>Unerwartete Adresse</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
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
    <name>HistoryWindow</name>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Als CSV exportieren…</translation>
    </message>
    <message>
        <source>Clear…</source>
        <translation>Löschen…</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Organisation</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Kept on this computer only.</source>
        <translation>Nur auf diesem Computer gespeichert.</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>Verlauf exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>The history could not be written to %1: %2</source>
        <translation>Der Verlauf konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Forget every recorded external address?</source>
        <translation>Alle aufgezeichneten externen Adressen vergessen?</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>The history could not be removed.</source>
        <translation>Der Verlauf konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <source>No address changes recorded yet.</source>
        <translation>Noch keine Adressänderungen aufgezeichnet.</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
</context>
<context>
    <name>InterfaceLabels</name>
    <message>
        <source>down</source>
        <extracomment>Beside a local address, in brackets: its interface is down or has no carrier, so the address carries no traffic.</extracomment>
        <translation>inaktiv</translation>
    </message>
    <message>
        <source>%1, down</source>
        <extracomment>Beside a local address, in brackets: %1 is the interface&apos;s kind (&quot;Ethernet&quot;, &quot;WiFi&quot;, &quot;VPN&quot;), and the interface is down or has no carrier.</extracomment>
        <translation>%1, inaktiv</translation>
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
    <message>
        <source>Only virtual interfaces (hidden)</source>
        <extracomment>In the menu&apos;s local section, in place of the addresses, when every one is on a virtual interface (bridge, container or virtual-machine network) and the preference &quot;Hide virtual interfaces&quot; is on.</extracomment>
        <translation>Nur virtuelle Schnittstellen (ausgeblendet)</translation>
    </message>
</context>
<context>
    <name>LocationDatabaseControls</name>
    <message>
        <source>Location Database</source>
        <translation>Standortdatenbank</translation>
    </message>
    <message>
        <source>MaxMind databases (*.mmdb);;All files (*)</source>
        <translation>MaxMind-Datenbanken (*.mmdb);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>In use: %1</source>
        <translation>In Gebrauch: %1</translation>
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
    <message>
        <source>History…</source>
        <translation>Verlauf…</translation>
    </message>
</context>
<context>
    <name>MaxMindLocationDatabase</name>
    <message>
        <source>No location database found in %1</source>
        <translation>Keine Standortdatenbank gefunden in %1</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>no such file or folder</source>
        <translation>Datei oder Ordner nicht vorhanden</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the file changed while it was read</source>
        <translation>die Datei hat sich beim Lesen geändert</translation>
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
    <message>
        <source>Look up the external address</source>
        <translation>Die externe Adresse abfragen</translation>
    </message>
    <message>
        <source>Off, no lookup service is asked: nothing leaves this computer to find the external address</source>
        <translation>Aus: Kein Abfragedienst wird gefragt, nichts verlässt diesen Computer, um die externe Adresse zu finden</translation>
    </message>
    <message>
        <source>Unexpected Address</source>
        <translation>Unerwartete Adresse</translation>
    </message>
    <message>
        <source>Warn when the external address is unexpected</source>
        <translation>Warnen, wenn die externe Adresse unerwartet ist</translation>
    </message>
    <message>
        <source>An address that matches none of the rules below turns the icon to its warning look and sends a notification</source>
        <translation>Eine Adresse, auf die keine der Regeln unten passt, lässt das Symbol warnen und sendet eine Benachrichtigung</translation>
    </message>
    <message>
        <source>An address is expected when any of these matches it:</source>
        <translation>Eine Adresse ist erwartet, wenn eine dieser Angaben passt:</translation>
    </message>
    <message>
        <source>Organisations:</source>
        <translation>Organisationen:</translation>
    </message>
    <message>
        <source>One per line, as the menu shows it</source>
        <translation>Eine pro Zeile, wie das Menü sie zeigt</translation>
    </message>
    <message>
        <source>Compared without case; a leading network number such as AS64500 is passed over</source>
        <translation>Ohne Groß-/Kleinschreibung verglichen; eine vorangestellte Netznummer wie AS64500 wird übergangen</translation>
    </message>
    <message>
        <source>Countries:</source>
        <translation>Länder:</translation>
    </message>
    <message>
        <source>One per line: a name or a two-letter code</source>
        <translation>Eines pro Zeile: ein Name oder ein Code aus zwei Buchstaben</translation>
    </message>
    <message>
        <source>United Kingdom and GB are the same country</source>
        <translation>United Kingdom und GB sind dasselbe Land</translation>
    </message>
    <message>
        <source>Address ranges:</source>
        <translation>Adressbereiche:</translation>
    </message>
    <message>
        <source>One per line, e.g. 203.0.113.0/24 or 2001:db8::/32</source>
        <translation>Einer pro Zeile, z. B. 203.0.113.0/24 oder 2001:db8::/32</translation>
    </message>
    <message>
        <source>IPv4 and IPv6 ranges in CIDR notation; a lone address is a range of one</source>
        <translation>IPv4- und IPv6-Bereiche in CIDR-Schreibweise; eine einzelne Adresse ist ein Bereich aus einer</translation>
    </message>
    <message>
        <source>Location from a local database</source>
        <translation>Standort aus einer lokalen Datenbank</translation>
    </message>
    <message>
        <source>Organisation, city and country come from MaxMind-format database files on this computer; a lookup service is asked for the address alone</source>
        <translation>Organisation, Stadt und Land kommen aus Datenbankdateien im MaxMind-Format auf diesem Computer; ein Abfragedienst wird nur nach der Adresse gefragt</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>A database file, or a folder holding databases by their usual names; empty searches the usual folders</source>
        <translation>Eine Datenbankdatei oder ein Ordner mit Datenbanken unter ihren üblichen Namen; leer durchsucht die üblichen Ordner</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Auswählen…</translation>
    </message>
    <message>
        <source>Database:</source>
        <translation>Datenbank:</translation>
    </message>
    <message>
        <source>Keep a history of external addresses</source>
        <translation>Verlauf der externen Adressen führen</translation>
    </message>
    <message>
        <source>Every change of the external address is recorded in a file on this computer; nothing is sent anywhere</source>
        <translation>Jede Änderung der externen Adresse wird in einer Datei auf diesem Computer aufgezeichnet; nichts wird irgendwohin gesendet</translation>
    </message>
    <message>
        <source>Any address while a VPN interface carries the default route</source>
        <translation>Jede Adresse, solange eine VPN-Schnittstelle die Standardroute trägt</translation>
    </message>
    <message>
        <source>Show the country&apos;s flag in the panel</source>
        <translation>Die Flagge des Landes in der Leiste zeigen</translation>
    </message>
    <message>
        <source>While the panel shows the external address, put its country&apos;s flag before it</source>
        <translation>Solange die Leiste die externe Adresse zeigt, die Flagge ihres Landes davor setzen</translation>
    </message>
    <message>
        <source>Hide virtual interfaces</source>
        <translation>Virtuelle Schnittstellen ausblenden</translation>
    </message>
    <message>
        <source>Leave the addresses of bridges, veth pairs, dummies and container or virtual-machine networks out of the menu, except the interface the route to the internet leaves by; VPNs are always shown</source>
        <translation>Die Adressen von Bridges, veth-Paaren, Dummys und Container- oder VM-Netzen im Menü auslassen, außer der Schnittstelle, über die die Route ins Internet geht; VPNs werden immer gezeigt</translation>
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
    <message>
        <source>Not an address range, left out: %1</source>
        <translation>Kein Adressbereich, ausgelassen: %1</translation>
    </message>
    <message>
        <source>KDE Plasma&apos;s panel shows the icon only, with the address in its tooltip. For the address as text, add the Tarnwick widget: right-click the panel, choose “Add Widgets…” and pick “Tarnwick”.</source>
        <translation>Die Leiste von KDE Plasma zeigt nur das Symbol, mit der Adresse im Tooltip. Für die Adresse als Text fügen Sie das Tarnwick-Widget hinzu: Rechtsklick auf die Leiste, „Miniprogramme hinzufügen…“ wählen und „Tarnwick“ auswählen.</translation>
    </message>
    <message>
        <source>LXQt&apos;s panel shows the icon only, with the address in its tooltip.</source>
        <translation>Die Leiste von LXQt zeigt nur das Symbol, mit der Adresse im Tooltip.</translation>
    </message>
</context>
<context>
    <name>StandaloneStatus</name>
    <message>
        <source>cannot watch the network</source>
        <translation>das Netz kann nicht beobachtet werden</translation>
    </message>
</context>
<context>
    <name>StatusAreaNotice</name>
    <message>
        <source>Tarnwick is not in the top bar</source>
        <translation>Tarnwick ist nicht in der oberen Leiste</translation>
    </message>
    <message>
        <source>Tarnwick needs the AppIndicator extension to appear in the top bar.</source>
        <translation>Tarnwick braucht die Erweiterung AppIndicator, um in der oberen Leiste zu erscheinen.</translation>
    </message>
    <message>
        <source>It is installed but turned off.</source>
        <translation>Sie ist installiert, aber ausgeschaltet.</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Einschalten</translation>
    </message>
    <message>
        <source>Install the package %1, then log out and in again.</source>
        <translation>Installieren Sie das Paket %1, melden Sie sich dann ab und wieder an.</translation>
    </message>
    <message>
        <source>The one installed does not work with this version of GNOME Shell.</source>
        <translation>Die installierte funktioniert nicht mit dieser Version von GNOME Shell.</translation>
    </message>
    <message>
        <source>The AppIndicator extension could not be turned on</source>
        <translation>Die Erweiterung AppIndicator konnte nicht eingeschaltet werden</translation>
    </message>
    <message>
        <source>Turn it on in the Extensions application.</source>
        <translation>Schalten Sie sie in der Anwendung Erweiterungen ein.</translation>
    </message>
</context>
<context>
    <name>StatusItemManager</name>
    <message>
        <source>Not Connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Lookups off</source>
        <translation>Abfragen aus</translation>
    </message>
    <message>
        <source>No answer from the lookup services</source>
        <translation>Keine Antwort von den Abfragediensten</translation>
    </message>
    <message>
        <source>Looking up…</source>
        <translation>Wird abgefragt…</translation>
    </message>
    <message>
        <source>Unexpected address: %1</source>
        <translation>Unerwartete Adresse: %1</translation>
    </message>
    <message>
        <source>Unexpected address</source>
        <translation>Unerwartete Adresse</translation>
    </message>
</context>
<context>
    <name>UnexpectedAddressWarning</name>
    <message>
        <source>Your external IP address is %1.</source>
        <translation>Ihre externe IP-Adresse ist %1.</translation>
    </message>
    <message>
        <source>Unexpected external address</source>
        <translation>Unerwartete externe Adresse</translation>
    </message>
    <message>
        <source>External address as expected</source>
        <translation>Externe Adresse wie erwartet</translation>
    </message>
    <message>
        <source>Your external IP address is now %1, as expected.</source>
        <translation>Ihre externe IP-Adresse ist jetzt %1, wie erwartet.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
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
