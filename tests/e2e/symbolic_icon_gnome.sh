#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# GNOME Shell headless with the AppIndicator extension on, the symbolic icon installed in the
# user's hicolor folder, and Tarnwick. Prints the item's IconName and how the icon drawn in the
# top bar stands off the bar; "RESULT OK" when the name is the symbolic icon's and the glyph is
# drawn light on the dark bar (the SVG's own colour, #232629, would not read there). Run by ctest
# (SymbolicIcon.GnomeRecoloursIt); needs root for the network namespace.
# Usage: tests/e2e/symbolic_icon_gnome.sh TARNWICK
set -u
TARNWICK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$(cd "$HERE/../.." && pwd)
source "$HERE/hostlib.sh"
OUT=${OUT:-$PWD/gnome-out}; mkdir -p "$OUT"; P=$OUT/gnome_symbolic
need_host gnome-shell
need dbus-daemon dbus-monitor gdbus convert /usr/bin/python3
[ -x "$TARNWICK" ] || fail "no program at $TARNWICK"
UUID=$(appindicator_uuid)
[ -n "$UUID" ] || { echo "RESULT SKIP (no AppIndicator extension installed)"; exit 77; }
mkdir -p "$XDG_DATA_HOME/icons/hicolor/symbolic/apps"
cp "$SOURCE/resources/tarnwick-symbolic.svg" "$XDG_DATA_HOME/icons/hicolor/symbolic/apps/"
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<K
[org/gnome/shell]
enabled-extensions=['$UUID']
[org/gnome/desktop/notifications]
show-banners=false
K
start_bus
start_system_bus
dbus-monitor --session >"${P}_monitor.log" 2>&1 & track $!
start_gnome_shell "${P}_shell.log"
WAIT=60 wait_for bus_has org.kde.StatusNotifierWatcher || fail "no watcher: $(tail -3 "${P}_shell.log")"
sleep 1
gnome_bar_shot "${P}_bar_before.png" || fail "no picture of the top bar: $(cat "$RUN/shot.log")"
# The script's namespace has only loopback: no lookup leaves the machine.
QT_QPA_PLATFORM=offscreen "$TARNWICK" >"${P}_tarnwick.log" 2>&1 & track $!
WAIT=30 wait_for grep -q "member=GetLayout" "${P}_monitor.log" || fail "no GetLayout"
sleep 2
gnome_bar_shot "${P}_bar.png" || fail "no picture of the top bar: $(cat "$RUN/shot.log")"
NAME=$(registered_icon_name) || fail "no item registered"
echo "IconName: $NAME"
set -- $(bar_glyph "${P}_bar_before.png" "${P}_bar.png")
echo "bar lightness $3; glyph: $1 new light pixels of mean lightness $2"
grep -q "tarnwick-symbolic" <<<"$NAME" && [ "$1" -gt 20 ] && [ "$2" -gt $(($3 + 80)) ] &&
  { echo "RESULT OK"; exit 0; }
echo "RESULT FAIL"; exit 1
