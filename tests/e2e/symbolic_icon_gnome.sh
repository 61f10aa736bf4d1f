#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# By hand (GNOME Shell does not fit the suite): GNOME Shell headless with the AppIndicator
# extension, the symbolic icon installed in the user's hicolor folder, and Tarnwick (in a network
# namespace of its own: it reaches no host). Prints the item's IconName and how the icon drawn in
# the top bar stands off the bar; "RESULT OK" when the name is the symbolic icon's and the glyph
# is drawn light on the dark bar (the SVG's own colour, #232629, would not read there). Needs the
# packages of shared/desktop-peers/hosts/install_deps.sh, and root for the namespace.
# Usage: tests/e2e/symbolic_icon_gnome.sh TARNWICK
set -u
TARNWICK=$1
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${OUT:-$PWD/gnome-out}; mkdir -p "$OUT"; P=$OUT/gnome_symbolic
PEERS=${PEERS:-$(cd "$(dirname "$0")/../../../shared/desktop-peers" && pwd)}
source "$PEERS/lib.sh"
mkdir -p "$XDG_DATA_HOME/icons/hicolor/symbolic/apps"
cp "$SOURCE/resources/tarnwick-symbolic.svg" "$XDG_DATA_HOME/icons/hicolor/symbolic/apps/"
export GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<K
[org/gnome/shell]
enabled-extensions=['ubuntu-appindicators@ubuntu.com']
[org/gnome/desktop/notifications]
show-banners=false
K
start_bus
sed "s#<type>session#<type>system#; s#unix:dir=[^<]*#unix:path=$RUN/sysbus#" "$RUN/bus.conf" >"$RUN/sys.conf"
dbus-daemon --config-file="$RUN/sys.conf" --nofork 2>/dev/null & track $!
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$RUN/sysbus
wait_for test -S "$RUN/sysbus"
dbus-monitor --session >"${P}_monitor.log" 2>&1 & track $!
gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 >"${P}_shell.log" 2>&1 &
track $!
WAIT=60 wait_for bus_has org.kde.StatusNotifierWatcher || { echo "NOWATCHER"; tail "${P}_shell.log"; exit 2; }
QT_QPA_PLATFORM=offscreen unshare -n "$TARNWICK" >"${P}_tarnwick.log" 2>&1 & track $!
WAIT=30 wait_for grep -q "member=GetLayout" "${P}_monitor.log" || { echo "RESULT FAIL (no GetLayout)"; exit 1; }
sleep 2
/usr/bin/python3 "$PEERS/hosts/gdrive.py" shot "${P}_bar.png" 0 0 1280 32 >/dev/null 2>&1
ITEM=$(gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
  -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
  grep -o "':[0-9.]*" | head -1 | tr -d "'")
NAME=$(gdbus call --session -d "$ITEM" -o /StatusNotifierItem \
  -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem IconName)
echo "IconName: $NAME"
# The bar's colour at its left end; the glyph: the pixels of the right half that differ from it,
# left of the system menu (the last 120 columns).
BAR=$(convert "${P}_bar.png" -crop 1x1+2+2 -colorspace Gray -format '%[fx:int(255*u)]' info:)
GLYPH=$(convert "${P}_bar.png" -crop 500x32+660+0 +repage -colorspace Gray txt:- |
  awk -v bar="$BAR" 'NR>1 { split($2, a, "[(),]"); v = a[2] + 0
                             if (v - bar > 40) { n++; s += v } }
                     END { printf "%d %.0f", n, n ? s / n : 0 }')
echo "bar lightness $BAR; glyph: light pixels and their mean lightness: $GLYPH"
set -- $GLYPH
grep -q "tarnwick-symbolic" <<<"$NAME" && [ "$1" -gt 20 ] && [ "$2" -gt $((BAR + 80)) ] &&
  { echo "RESULT OK"; exit 0; }
echo "RESULT FAIL"; exit 1
