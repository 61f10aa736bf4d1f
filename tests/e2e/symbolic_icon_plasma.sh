#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plasma's system tray (plasmawindowed, Xvfb) with its own watcher (kded5 on Plasma 5, kded6 on
# Plasma 6), the symbolic icon installed in the user's hicolor folder, a colour scheme whose text
# colour is red, and Tarnwick. Prints the item's IconName and the glyph's colour in the tray;
# "RESULT OK" when the name is the symbolic icon's and the glyph is drawn red: Plasma recoloured
# the SVG's ColorScheme-Text class (its own colour is #232629). Run by ctest
# (SymbolicIcon.PlasmaRecoloursIt); needs root for the network namespace.
# Usage: tests/e2e/symbolic_icon_plasma.sh TARNWICK
set -u
TARNWICK=$1
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$(cd "$HERE/../.." && pwd)
source "$HERE/hostlib.sh"
OUT=${OUT:-$PWD/plasma-out}; mkdir -p "$OUT"; P=$OUT/plasma_symbolic
need_host plasmawindowed
if command -v kded6 >/dev/null; then KDED=kded6; else KDED=kded5; fi
need_host $KDED
need Xvfb xdpyinfo dbus-daemon dbus-monitor gdbus import compare convert
[ -x "$TARNWICK" ] || fail "no program at $TARNWICK"
mkdir -p "$XDG_DATA_HOME/icons/hicolor/symbolic/apps"
cp "$SOURCE/resources/tarnwick-symbolic.svg" "$XDG_DATA_HOME/icons/hicolor/symbolic/apps/"
{
  for group in Window View Button Complementary Header Tooltip; do
    printf '[Colors:%s]\nForegroundNormal=255,0,0\n\n' "$group"
  done
} >"$XDG_CONFIG_HOME/kdeglobals"
export QT_QPA_PLATFORM=xcb XDG_CURRENT_DESKTOP=KDE
start_xvfb 800x600x24
start_bus
# kded5 runs kconf_update at start and blocks on its krunnerhistory script: mark it done.
printf '[krunnerhistory.upd]\ndone=5.21KRunnerHistory\n' >"$XDG_CONFIG_HOME/kconf_updaterc"
dbus-monitor --session "path='/MenuBar'" >"${P}_monitor.log" 2>&1 & track $!
$KDED >"${P}_kded.log" 2>&1 & track $!
WAIT=20 wait_for bus_has org.kde.$KDED || fail "$KDED did not start: $(tail -3 "${P}_kded.log")"
gdbus call --session -t 20 -d org.kde.$KDED -o /kded -m org.kde.$KDED.loadModule statusnotifierwatcher >/dev/null
wait_for bus_has org.kde.StatusNotifierWatcher || fail "no watcher from $KDED"
plasmawindowed org.kde.plasma.systemtray >"${P}_host.log" 2>&1 & track $!; HOST=$!
WAIT=30 wait_for bus_has org.kde.StatusNotifierHost-$HOST || fail "no tray: $(tail -3 "${P}_host.log")"
sleep 2
import -window root "$RUN/before.png"
# The script's namespace has only loopback: no lookup leaves the machine.
QT_QPA_PLATFORM=offscreen "$TARNWICK" >"${P}_tarnwick.log" 2>&1 & track $!
WAIT=30 wait_for grep -q "member=GetLayout" "${P}_monitor.log" || fail "no GetLayout"
sleep 2
import -window root "${P}_screen.png"
NAME=$(registered_icon_name) || fail "no item registered"
echo "IconName: $NAME"
# The glyph: the pixels that changed when the item appeared; red ones are the scheme's text colour
# (the tray's expander arrow, red too, gives some 20 without the symbolic icon, the globe 230).
compare "$RUN/before.png" "${P}_screen.png" -compose src -highlight-color white -lowlight-color black \
  "$RUN/d.png" 2>/dev/null
COUNTS=$(convert "${P}_screen.png" "$RUN/d.png" -compose multiply -composite txt:- |
  awk 'NR>1 { split($2, a, "[(),]"); r = a[2]; g = a[3]; b = a[4]
              if (r + g + b > 0) { n++; if (r > g + 80 && r > b + 80) red++ } }
       END { printf "%d %d", n, red }')
echo "changed pixels, red ones: $COUNTS"
set -- $COUNTS
grep -q "tarnwick-symbolic" <<<"$NAME" && [ "$2" -gt 100 ] && { echo "RESULT OK"; exit 0; }
echo "RESULT FAIL"; exit 1
