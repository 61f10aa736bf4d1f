#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# GNOME Shell headless with the AppIndicator
# extension installed. MODE=off: the extension is off; Tarnwick's notification must come, and its
# "Enable", picked inside the shell as the banner's button does it, must turn the extension on
# through GNOME Shell, after which the item is registered and its menu read, without a restart.
# The item must then be drawn in the top bar. MODE=on: the extension is on; no such
# notification. MODE=dismiss: the notification closed by the user is not shown at the next start.
# Prints "RESULT MODE OK" and the seconds from Tarnwick's start to each step; the logs and the
# top bar's picture go to $OUT. Run by ctest (GnomeStatusArea.*); needs root for the namespace.
# Usage: tests/e2e/gnome_status_area.sh TARNWICK off|on|dismiss [TAG]
set -u
TARNWICK=$1; MODE=$2; TAG=${3:-$MODE}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/hostlib.sh"
OUT=${OUT:-$PWD/gnome-out}; mkdir -p "$OUT"; P=$OUT/gnome_area_${TAG}
need_host gnome-shell
need dbus-daemon dbus-monitor gdbus convert /usr/bin/python3
[ -x "$TARNWICK" ] || fail "no program at $TARNWICK"
UUID=$(appindicator_uuid)
[ -n "$UUID" ] || { echo "RESULT $TAG SKIP (no AppIndicator extension installed)"; exit 77; }
# A helper extension of the test's own: the shell's Eval serves only in unsafe mode.
EVAL=tarnwick-test-eval@tarnwick.org
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$EVAL"
cat >"$XDG_DATA_HOME/gnome-shell/extensions/$EVAL/metadata.json" <<J
{"uuid": "$EVAL", "name": "Test eval", "description": "Eval for tests", "shell-version": ["43", "44", "45", "46", "47", "48"]}
J
SHELL_MAJOR=$(gnome-shell --version | grep -oE '[0-9]+' | head -1)
if [ "$SHELL_MAJOR" -ge 45 ]; then
    cat >"$XDG_DATA_HOME/gnome-shell/extensions/$EVAL/extension.js" <<'J'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class extends Extension { enable() { global.context.unsafe_mode = true; } disable() {} }
J
else
    cat >"$XDG_DATA_HOME/gnome-shell/extensions/$EVAL/extension.js" <<'J'
function init() { return { enable() { global.context.unsafe_mode = true; }, disable() {} }; }
J
fi
enabled="'$EVAL'"; [ "$MODE" = on ] && enabled="'$EVAL', '$UUID'"
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<K
[org/gnome/shell]
enabled-extensions=[$enabled]
K
start_bus
start_system_bus
dbus-monitor --session >"${P}_monitor.log" 2>&1 & track $!
start_gnome_shell "${P}_shell.log"
# org.freedesktop.Notifications is GNOME Shell's own service, which the bus starts in a session;
# this bus starts nothing.
SERVICE=$(sed -n 's/^Exec=//p' /usr/share/dbus-1/services/org.gnome.Shell.Notifications.service 2>/dev/null)
if [ -x /usr/bin/gjs ] && [ -n "$SERVICE" ]; then
    $SERVICE >"${P}_notifications.log" 2>&1 & track $!
else
    /usr/bin/python3 "$HERE/gnome_notifications_forwarder.py" >"${P}_notifications.log" 2>&1 & track $!
fi
WAIT=30 wait_for bus_has org.freedesktop.Notifications || { echo "RESULT $TAG FAIL (no notification service)"; tail "${P}_notifications.log"; exit 1; }
info() { gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Extensions.GetExtensionInfo "$1"; }
shell_eval() { gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval "$1"; }
WAIT=30 wait_for sh -c "gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval 1 | grep -q true" \
    || { echo "RESULT $TAG FAIL (no Eval: $(shell_eval 1))"; exit 1; }
if [ "$MODE" = on ]; then
    WAIT=30 wait_for bus_has org.kde.StatusNotifierWatcher || { echo "RESULT $TAG FAIL (extension on, no watcher)"; exit 1; }
else
    sleep 3
    bus_has org.kde.StatusNotifierWatcher && { echo "RESULT $TAG FAIL (a watcher with the extension off)"; exit 1; }
fi
echo "extension before: $(info "$UUID" | grep -oE "'state': <[0-9.]+>")"
T0=$(date +%s.%N); el() { awk -v a="$T0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
# The script's namespace has only loopback: no lookup leaves the machine.
XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=offscreen "$TARNWICK" >"${P}_tarnwick.log" 2>&1 & track $!
fail=0; ok() { echo "OK   $*"; }; bad() { echo "FAIL $*"; fail=1; }
if [ "$MODE" = on ]; then
    WAIT=20 wait_for grep -q "member=GetLayout" "${P}_monitor.log" && ok "item built by the extension ($(el)s)" || bad "no GetLayout"
    # The notice would come 5 s after the start; wait well beyond.
    sleep 8
    grep -q "AppIndicator extension" "${P}_monitor.log" && bad "a notice with the extension on" || ok "no notice in $(el)s"
    echo "RESULT $TAG $([ $fail = 0 ] && echo OK || echo FAIL)"; exit $fail
fi
WAIT=30 wait_for grep -q "Tarnwick needs the AppIndicator extension" "${P}_monitor.log" \
    && ok "notification after $(el)s" || { bad "no notification"; echo "RESULT $TAG FAIL"; exit 1; }
grep -A12 "member=Notify" "${P}_monitor.log" | grep -m1 -B2 -A10 "AppIndicator" >"${P}_notify.txt"
grep -q 'string "Enable"' "${P}_notify.txt" && ok "with Enable" || bad "no Enable action: $(cat "${P}_notify.txt")"
sleep 1
if [ "$MODE" = dismiss ]; then
    # The banner's close button: the notification goes, dismissed by the user.
    r=$(shell_eval "(() => { for (const s of Main.messageTray.getSources()) for (const n of s.notifications) { if (n.title !== 'Tarnwick is not in the top bar') continue; n.destroy(); return 'closed'; } return 'none'; })()")
    grep -q closed <<<"$r" && ok "closed in the shell" || bad "not closed: $r"
    WAIT=10 wait_for grep -qs "statusAreaNoticeDismissed=true" "$XDG_CONFIG_HOME/tarnwick/tarnwick.conf" \
        && ok "dismissal stored" || bad "dismissal not stored"
    kill "${PIDS[-1]}"; sleep 1
    n0=$(grep -ac "Tarnwick needs the AppIndicator extension" "${P}_monitor.log")
    T0=$(date +%s.%N)
    XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORM=offscreen "$TARNWICK" >"${P}_tarnwick2.log" 2>&1 & track $!
    sleep 10
    n1=$(grep -ac "Tarnwick needs the AppIndicator extension" "${P}_monitor.log")
    [ "$n1" = "$n0" ] && ok "not told again at the next start ($(el)s)" || bad "told again after a dismissal"
    bus_has org.kde.StatusNotifierWatcher && bad "extension turned on" || ok "extension still off"
    echo "RESULT $TAG $([ $fail = 0 ] && echo OK || echo FAIL)"; exit $fail
fi
gnome_bar_shot "${P}_bar_before.png" || bad "no picture of the top bar: $(cat "$RUN/shot.log")"
# What the banner's button does: its action's callback, then the notification goes (dismissed).
r=$(shell_eval "(() => { for (const s of Main.messageTray.getSources()) for (const n of s.notifications) { if (n.title !== 'Tarnwick is not in the top bar') continue; const a = n.actions.find(x => x.label === 'Enable'); if (!a) return 'noaction'; if (a.activate) a.activate(); else a.callback(); n.destroy(); return 'picked'; } return 'none'; })()")
grep -q picked <<<"$r" && ok "Enable picked in the shell" || bad "Enable not picked: $r"
WAIT=15 wait_for bus_has org.kde.StatusNotifierWatcher && ok "watcher up ($(el)s)" || bad "no watcher after Enable"
echo "extension after: $(info "$UUID" | grep -oE "'state': <[0-9.]+>")"
info "$UUID" | grep -qE "'state': <1(\.0)?>" && ok "extension on" || bad "extension not on"
grep -q "enabled-extensions=.*$UUID" "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" && ok "shell stored it" || bad "not in enabled-extensions"
WAIT=20 wait_for grep -q "member=RegisterStatusNotifierItem" "${P}_monitor.log" && ok "item registered ($(el)s)" || bad "item not registered"
WAIT=20 wait_for grep -q "member=GetLayout" "${P}_monitor.log" && ok "menu read by the extension ($(el)s)" || bad "no GetLayout"
sleep 2
# Drawn: light pixels on the dark bar where the extension puts its items.
if gnome_bar_shot "${P}_bar.png"; then
    set -- $(bar_glyph "${P}_bar_before.png" "${P}_bar.png")
    [ "$1" -gt 20 ] && ok "icon drawn in the top bar ($1 new light pixels on bar $3)" \
        || bad "no icon in the top bar ($1 new light pixels on bar $3): ${P}_bar.png"
else
    bad "no picture of the top bar: $(cat "$RUN/shot.log")"
fi
grep -q "Impossible to get basic properties" "${P}_shell.log" && bad "extension dropped the item"
kill -0 "${PIDS[-1]}" 2>/dev/null && ok "Tarnwick still running" || bad "Tarnwick ended"
# Closed after its action: no dismissal stored.
grep -qs "statusAreaNoticeDismissed=true" "$XDG_CONFIG_HOME/tarnwick/tarnwick.conf" && bad "stored as dismissed" || ok "not stored as dismissed"
echo "RESULT $TAG $([ $fail = 0 ] && echo OK || echo FAIL)"
exit $fail
