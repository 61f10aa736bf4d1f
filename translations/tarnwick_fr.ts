<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>CommandLine</name>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Argument inattendu : %1</translation>
    </message>
    <message>
        <source>--format goes with --watch.</source>
        <translation>--format va avec --watch.</translation>
    </message>
    <message>
        <source>Unknown format: %1 (text, json or waybar)</source>
        <translation>Format inconnu : %1 (text, json ou waybar)</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>External address:</source>
        <translation>Adresse externe :</translation>
    </message>
    <message>
        <source>IPv6 address:</source>
        <translation>Adresse IPv6 :</translation>
    </message>
    <message>
        <source>Organisation:</source>
        <translation>Organisation :</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>Emplacement :</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Source :</translation>
    </message>
    <message>
        <source>No external address</source>
        <translation>Pas d’adresse externe</translation>
    </message>
    <message>
        <source>No history is kept here.</source>
        <translation>Aucun historique n’est conservé ici.</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>Organisation</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Emplacement</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>standard output is closed</source>
        <translation>la sortie standard est fermée</translation>
    </message>
    <message>
        <source>cannot write the output: %1</source>
        <translation>impossible d’écrire la sortie : %1</translation>
    </message>
    <message>
        <source>Looking up…</source>
        <translation>Recherche…</translation>
    </message>
    <message>
        <source>No answer from the lookup services</source>
        <translation>Aucune réponse des services de recherche</translation>
    </message>
    <message>
        <source>Lookups off</source>
        <translation>Recherches désactivées</translation>
    </message>
    <message>
        <source>Usage: tarnwick [--list | --json | --watch [--format text|json|waybar]] [--no-lookup] | --history [--json] | --copy [external|local] | --help | --version</source>
        <translation>Utilisation : tarnwick [--list | --json | --watch [--format text|json|waybar]] [--no-lookup] | --history [--json] | --copy [external|local] | --help | --version</translation>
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
        <translation>Sans option, Tarnwick démarre dans la zone de notification.

  --list            afficher les adresses locales et l’adresse externe
  --json            afficher la même chose en un objet JSON
  --watch           afficher une ligne maintenant et une à chaque changement, jusqu’à interruption
  --format FORMAT   comment --watch affiche : text (par défaut), json ou waybar
  --no-lookup       n’interroger aucun service ; l’adresse externe reste inconnue,
                    sauf si le Tarnwick en cours la connaît
  --history         afficher les changements enregistrés de l’adresse externe, le plus
                    récent d’abord ; avec --json en un tableau JSON
  --copy [QUELLE]   faire copier une adresse dans le presse-papiers par le Tarnwick en
                    cours et l’afficher : external (par défaut) ou local (celle utilisée)
  -h, --help        afficher cette aide
  -v, --version     afficher la version

Le Tarnwick en cours dans cette session est interrogé s’il y en a un ; sinon la
commande lit le réseau et recherche elle-même l’adresse externe.
Code de sortie : 0 en cas de succès, 1 en cas d’erreur, 2 en cas d’erreur d’utilisation.
</translation>
    </message>
    <message>
        <source>Unknown address to copy: %1 (external or local)</source>
        <translation>Adresse à copier inconnue : %1 (external ou local)</translation>
    </message>
    <message>
        <source>Give one of --list, --json, --watch, --history, --copy, --help or --version.</source>
        <translation>Indiquez une des options --list, --json, --watch, --history, --copy, --help ou --version.</translation>
    </message>
    <message>
        <source>Give only one of --list, --json, --watch, --history, --copy, --help or --version.</source>
        <translation>Indiquez une seule des options --list, --json, --watch, --history, --copy, --help ou --version.</translation>
    </message>
    <message>
        <source>no external address to copy</source>
        <translation>aucune adresse externe à copier</translation>
    </message>
    <message>
        <source>no local address to copy</source>
        <translation>aucune adresse locale à copier</translation>
    </message>
    <message>
        <source>Tarnwick is not running; start it to copy an address</source>
        <translation>Tarnwick n’est pas lancé ; lancez-le pour copier une adresse</translation>
    </message>
    <message>
        <source>the running Tarnwick refused to copy: %1</source>
        <translation>le Tarnwick en cours a refusé de copier : %1</translation>
    </message>
</context>
<context>
    <name>ExpectedAddressRules</name>
    <message>
        <source>Its organisation is not known; expected: %1.</source>
        <translation>Son organisation n’est pas connue ; attendu : %1.</translation>
    </message>
    <message>
        <source>Its organisation, %1, is not one of: %2.</source>
        <translation>Son organisation, %1, n’est aucune de : %2.</translation>
    </message>
    <message>
        <source>Its country is not known; expected: %1.</source>
        <translation>Son pays n’est pas connu ; attendu : %1.</translation>
    </message>
    <message>
        <source>Its country, %1, is not one of: %2.</source>
        <translation>Son pays, %1, n’est aucun de : %2.</translation>
    </message>
    <message>
        <source>It is in none of the ranges %1.</source>
        <translation>Elle n’est dans aucune des plages %1.</translation>
    </message>
    <message>
        <source>No VPN interface carries the default route.</source>
        <translation>Aucune interface VPN ne porte la route par défaut.</translation>
    </message>
</context>
<context>
    <name>ExternalAddressSection</name>
    <message>
        <source>Your external IP address has changed</source>
        <translation>Votre adresse IP externe a changé</translation>
    </message>
    <message>
        <source>Your IP address is now %1. It was previously %2.</source>
        <translation>Votre adresse IP est maintenant %1. Auparavant, c’était %2.</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>Organisation: %1</source>
        <translation>Organisation : %1</translation>
    </message>
    <message>
        <source>Location: %1</source>
        <translation>Emplacement : %1</translation>
    </message>
    <message>
        <source>Lookups off</source>
        <translation>Recherches désactivées</translation>
    </message>
    <message>
        <source>Looking up…</source>
        <translation>Recherche…</translation>
    </message>
    <message>
        <source>No answer from the lookup services</source>
        <translation>Aucune réponse des services de recherche</translation>
    </message>
    <message>
        <source>Unexpected address</source>
        <translation>Adresse inattendue</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
</context>
<context>
    <name>FeedUpdater</name>
    <message>
        <source>The update server could not be reached: %1.</source>
        <translation>Le serveur de mises à jour n’a pas pu être joint : %1.</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>aucune réponse</translation>
    </message>
    <message>
        <source>The update server&apos;s answer could not be read: %1.</source>
        <translation>La réponse du serveur de mises à jour n’a pas pu être lue : %1.</translation>
    </message>
    <message>
        <source>The update server answered with HTTP status %1.</source>
        <translation>Le serveur de mises à jour a répondu avec le statut HTTP %1.</translation>
    </message>
    <message>
        <source>The update information could not be used: %1.</source>
        <translation>Les informations de mise à jour n’ont pas pu être utilisées : %1.</translation>
    </message>
    <message>
        <source>This copy&apos;s version (%1) is not a version number.</source>
        <translation>La version de cette copie (%1) n’est pas un numéro de version.</translation>
    </message>
</context>
<context>
    <name>HistoryWindow</name>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Exporter en CSV…</translation>
    </message>
    <message>
        <source>Clear…</source>
        <translation>Effacer…</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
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
        <translation>Emplacement</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Kept on this computer only.</source>
        <translation>Conservé sur cet ordinateur uniquement.</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>Exporter l’historique</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Fichiers CSV (*.csv)</translation>
    </message>
    <message>
        <source>The history could not be written to %1: %2</source>
        <translation>L’historique n’a pas pu être écrit dans %1 : %2</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Effacer l’historique</translation>
    </message>
    <message>
        <source>Forget every recorded external address?</source>
        <translation>Oublier toutes les adresses externes enregistrées ?</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>The history could not be removed.</source>
        <translation>L’historique n’a pas pu être supprimé.</translation>
    </message>
    <message>
        <source>No address changes recorded yet.</source>
        <translation>Aucun changement d’adresse enregistré pour l’instant.</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Historique</translation>
    </message>
</context>
<context>
    <name>InterfaceLabels</name>
    <message>
        <source>down</source>
        <extracomment>Beside a local address, in brackets: its interface is down or has no carrier, so the address carries no traffic.</extracomment>
        <translation>inactive</translation>
    </message>
    <message>
        <source>%1, down</source>
        <extracomment>Beside a local address, in brackets: %1 is the interface&apos;s kind (&quot;Ethernet&quot;, &quot;WiFi&quot;, &quot;VPN&quot;), and the interface is down or has no carrier.</extracomment>
        <translation>%1, inactive</translation>
    </message>
</context>
<context>
    <name>LocalAddressSection</name>
    <message>
        <source>Interface Name: %1</source>
        <translation>Interface : %1</translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>Only virtual interfaces (hidden)</source>
        <extracomment>In the menu&apos;s local section, in place of the addresses, when every one is on a virtual interface (bridge, container or virtual-machine network) and the preference &quot;Hide virtual interfaces&quot; is on.</extracomment>
        <translation>Seulement des interfaces virtuelles (masquées)</translation>
    </message>
</context>
<context>
    <name>LocationDatabaseControls</name>
    <message>
        <source>Location Database</source>
        <translation>Base de données de localisation</translation>
    </message>
    <message>
        <source>MaxMind databases (*.mmdb);;All files (*)</source>
        <translation>Bases de données MaxMind (*.mmdb);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>In use: %1</source>
        <translation>En service : %1</translation>
    </message>
</context>
<context>
    <name>MainInterface</name>
    <message>
        <source>Local IP Addresses</source>
        <translation>Adresses IP locales</translation>
    </message>
    <message>
        <source>External IP Address</source>
        <translation>Adresse IP externe</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation>Préférences…</translation>
    </message>
    <message>
        <source>Quit Tarnwick</source>
        <translation>Quitter Tarnwick</translation>
    </message>
    <message>
        <source>History…</source>
        <translation>Historique…</translation>
    </message>
</context>
<context>
    <name>MaxMindLocationDatabase</name>
    <message>
        <source>No location database found in %1</source>
        <translation>Aucune base de données de localisation trouvée dans %1</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Impossible d’ouvrir %1 : %2</translation>
    </message>
    <message>
        <source>no such file or folder</source>
        <translation>fichier ou dossier introuvable</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Impossible de lire %1 : %2</translation>
    </message>
    <message>
        <source>the file changed while it was read</source>
        <translation>le fichier a changé pendant sa lecture</translation>
    </message>
</context>
<context>
    <name>PreferencesView</name>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Lancer à la connexion</translation>
    </message>
    <message>
        <source>Show the external address in the status bar</source>
        <translation>Afficher l’adresse externe dans la barre d’état</translation>
    </message>
    <message>
        <source>Notify me when the external address changes</source>
        <translation>M’avertir quand l’adresse externe change</translation>
    </message>
    <message>
        <source>Always show details</source>
        <translation>Toujours afficher les détails</translation>
    </message>
    <message>
        <source>Show interface names, organisation and location without holding Alt, for desktops where Tarnwick cannot read the keyboard</source>
        <translation>Afficher les noms d’interface, l’organisation et l’emplacement sans maintenir Alt, pour les bureaux où Tarnwick ne peut pas lire le clavier</translation>
    </message>
    <message>
        <source>Show IPv6 addresses</source>
        <translation>Afficher les adresses IPv6</translation>
    </message>
    <message>
        <source>List the global IPv6 addresses of the interfaces and look up the public IPv6 address as well</source>
        <translation>Lister les adresses IPv6 globales des interfaces et rechercher aussi l’adresse IPv6 publique</translation>
    </message>
    <message>
        <source>Lookup service:</source>
        <translation>Service de recherche :</translation>
    </message>
    <message>
        <source>Automatic asks the services in order until one answers; a named service is the only one asked</source>
        <translation>Automatique interroge les services dans l’ordre jusqu’à ce que l’un réponde ; un service nommé est le seul interrogé</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Mises à jour</translation>
    </message>
    <message>
        <source>Automatically check for updates</source>
        <translation>Rechercher automatiquement les mises à jour</translation>
    </message>
    <message>
        <source>Updates come with the system&apos;s packages.</source>
        <translation>Les mises à jour arrivent avec les paquets du système.</translation>
    </message>
    <message>
        <source>Tarnwick</source>
        <translation>Tarnwick</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>Look up the external address</source>
        <translation>Rechercher l’adresse externe</translation>
    </message>
    <message>
        <source>Off, no lookup service is asked: nothing leaves this computer to find the external address</source>
        <translation>Désactivé : aucun service n’est interrogé, rien ne quitte cet ordinateur pour trouver l’adresse externe</translation>
    </message>
    <message>
        <source>Unexpected Address</source>
        <translation>Adresse inattendue</translation>
    </message>
    <message>
        <source>Warn when the external address is unexpected</source>
        <translation>Avertir quand l’adresse externe est inattendue</translation>
    </message>
    <message>
        <source>An address that matches none of the rules below turns the icon to its warning look and sends a notification</source>
        <translation>Une adresse à laquelle aucune des règles ci-dessous ne correspond fait passer l’icône en alerte et envoie une notification</translation>
    </message>
    <message>
        <source>An address is expected when any of these matches it:</source>
        <translation>Une adresse est attendue quand l’une de ces règles lui correspond :</translation>
    </message>
    <message>
        <source>Organisations:</source>
        <translation>Organisations :</translation>
    </message>
    <message>
        <source>One per line, as the menu shows it</source>
        <translation>Une par ligne, telle que le menu l’affiche</translation>
    </message>
    <message>
        <source>Compared without case; a leading network number such as AS64500 is passed over</source>
        <translation>Comparées sans tenir compte de la casse ; un numéro de réseau en tête comme AS64500 est ignoré</translation>
    </message>
    <message>
        <source>Countries:</source>
        <translation>Pays :</translation>
    </message>
    <message>
        <source>One per line: a name or a two-letter code</source>
        <translation>Un par ligne : un nom ou un code de deux lettres</translation>
    </message>
    <message>
        <source>United Kingdom and GB are the same country</source>
        <translation>United Kingdom et GB sont le même pays</translation>
    </message>
    <message>
        <source>Address ranges:</source>
        <translation>Plages d’adresses :</translation>
    </message>
    <message>
        <source>One per line, e.g. 203.0.113.0/24 or 2001:db8::/32</source>
        <translation>Une par ligne, p. ex. 203.0.113.0/24 ou 2001:db8::/32</translation>
    </message>
    <message>
        <source>IPv4 and IPv6 ranges in CIDR notation; a lone address is a range of one</source>
        <translation>Plages IPv4 et IPv6 en notation CIDR ; une adresse seule est une plage d’une adresse</translation>
    </message>
    <message>
        <source>Location from a local database</source>
        <translation>Localisation depuis une base de données locale</translation>
    </message>
    <message>
        <source>Organisation, city and country come from MaxMind-format database files on this computer; a lookup service is asked for the address alone</source>
        <translation>L’organisation, la ville et le pays proviennent de fichiers de base de données au format MaxMind sur cet ordinateur ; un service de recherche n’est interrogé que pour l’adresse</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>A database file, or a folder holding databases by their usual names; empty searches the usual folders</source>
        <translation>Un fichier de base de données, ou un dossier contenant des bases sous leurs noms habituels ; vide, les dossiers habituels sont parcourus</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Choisir…</translation>
    </message>
    <message>
        <source>Database:</source>
        <translation>Base de données :</translation>
    </message>
    <message>
        <source>Keep a history of external addresses</source>
        <translation>Conserver un historique des adresses externes</translation>
    </message>
    <message>
        <source>Every change of the external address is recorded in a file on this computer; nothing is sent anywhere</source>
        <translation>Chaque changement de l’adresse externe est enregistré dans un fichier sur cet ordinateur ; rien n’est envoyé nulle part</translation>
    </message>
    <message>
        <source>Any address while a VPN interface carries the default route</source>
        <translation>Toute adresse tant qu’une interface VPN porte la route par défaut</translation>
    </message>
    <message>
        <source>Show the country&apos;s flag in the panel</source>
        <translation>Afficher le drapeau du pays dans le panneau</translation>
    </message>
    <message>
        <source>While the panel shows the external address, put its country&apos;s flag before it</source>
        <translation>Quand le panneau affiche l’adresse externe, placer le drapeau de son pays devant</translation>
    </message>
    <message>
        <source>Hide virtual interfaces</source>
        <translation>Masquer les interfaces virtuelles</translation>
    </message>
    <message>
        <source>Leave the addresses of bridges, veth pairs, dummies and container or virtual-machine networks out of the menu, except the interface the route to the internet leaves by; VPNs are always shown</source>
        <translation>Omettre du menu les adresses des ponts, paires veth, interfaces dummy et réseaux de conteneurs ou de machines virtuelles, sauf l’interface par laquelle passe la route vers Internet ; les VPN sont toujours affichés</translation>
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
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Not an address range, left out: %1</source>
        <translation>Pas une plage d’adresses, ignoré : %1</translation>
    </message>
    <message>
        <source>KDE Plasma&apos;s panel shows the icon only, with the address in its tooltip. For the address as text, add the Tarnwick widget: right-click the panel, choose “Add Widgets…” and pick “Tarnwick”.</source>
        <translation>Le tableau de bord de KDE Plasma n’affiche que l’icône, avec l’adresse dans son infobulle. Pour l’adresse en texte, ajoutez le composant graphique Tarnwick : clic droit sur le tableau de bord, « Ajouter des composants graphiques… », puis « Tarnwick ».</translation>
    </message>
    <message>
        <source>LXQt&apos;s panel shows the icon only, with the address in its tooltip.</source>
        <translation>Le tableau de bord de LXQt n’affiche que l’icône, avec l’adresse dans son infobulle.</translation>
    </message>
</context>
<context>
    <name>StandaloneStatus</name>
    <message>
        <source>cannot watch the network</source>
        <translation>impossible de surveiller le réseau</translation>
    </message>
</context>
<context>
    <name>StatusAreaNotice</name>
    <message>
        <source>Tarnwick is not in the top bar</source>
        <translation>Tarnwick n’est pas dans la barre supérieure</translation>
    </message>
    <message>
        <source>Tarnwick needs the AppIndicator extension to appear in the top bar.</source>
        <translation>Tarnwick a besoin de l’extension AppIndicator pour apparaître dans la barre supérieure.</translation>
    </message>
    <message>
        <source>It is installed but turned off.</source>
        <translation>Elle est installée mais désactivée.</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>Install the package %1, then log out and in again.</source>
        <translation>Installez le paquet %1, puis fermez la session et rouvrez-la.</translation>
    </message>
    <message>
        <source>The one installed does not work with this version of GNOME Shell.</source>
        <translation>Celle qui est installée ne fonctionne pas avec cette version de GNOME Shell.</translation>
    </message>
    <message>
        <source>The AppIndicator extension could not be turned on</source>
        <translation>L’extension AppIndicator n’a pas pu être activée</translation>
    </message>
    <message>
        <source>Turn it on in the Extensions application.</source>
        <translation>Activez-la dans l’application Extensions.</translation>
    </message>
</context>
<context>
    <name>StatusItemManager</name>
    <message>
        <source>Not Connected</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>Lookups off</source>
        <translation>Recherches désactivées</translation>
    </message>
    <message>
        <source>No answer from the lookup services</source>
        <translation>Aucune réponse des services de recherche</translation>
    </message>
    <message>
        <source>Looking up…</source>
        <translation>Recherche…</translation>
    </message>
    <message>
        <source>Unexpected address: %1</source>
        <translation>Adresse inattendue : %1</translation>
    </message>
    <message>
        <source>Unexpected address</source>
        <translation>Adresse inattendue</translation>
    </message>
</context>
<context>
    <name>UnexpectedAddressWarning</name>
    <message>
        <source>Your external IP address is %1.</source>
        <translation>Votre adresse IP externe est %1.</translation>
    </message>
    <message>
        <source>Unexpected external address</source>
        <translation>Adresse externe inattendue</translation>
    </message>
    <message>
        <source>External address as expected</source>
        <translation>Adresse externe conforme</translation>
    </message>
    <message>
        <source>Your external IP address is now %1, as expected.</source>
        <translation>Votre adresse IP externe est maintenant %1, comme attendu.</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
</context>
<context>
    <name>UpdateDialogs</name>
    <message>
        <source>Software Update</source>
        <translation>Mise à jour du logiciel</translation>
    </message>
    <message>
        <source>You’re up to date!</source>
        <translation>Vous êtes à jour !</translation>
    </message>
    <message>
        <source>Tarnwick %1 is currently the newest version available.</source>
        <translation>Tarnwick %1 est actuellement la version la plus récente.</translation>
    </message>
    <message>
        <source>A new version of Tarnwick is available!</source>
        <translation>Une nouvelle version de Tarnwick est disponible !</translation>
    </message>
    <message>
        <source>Tarnwick %1 is now available — you have %2.</source>
        <translation>Tarnwick %1 est maintenant disponible — vous avez la %2.</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>Ouvrir la page de téléchargement</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source>Update check failed</source>
        <translation>La recherche de mises à jour a échoué</translation>
    </message>
    <message>
        <source>Release notes:</source>
        <translation>Notes de version :</translation>
    </message>
</context>
</TS>
