#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# By hand (GNOME Shell does not fit the suite): GNOME Shell 43 headless with the AppIndicator
# extension, and Tarnwick started DELAY seconds after the shell's watcher appeared. Prints
# "RESULT TAG OK" when the extension built the item (read its menu, logged no error). Needs the
# packages of shared/desktop-peers/hosts/install_deps.sh.
# Usage: tests/e2e/gnome_login.sh TARNWICK DELAY TAG
set -u
TARNWICK=$1; DELAY=$2; TAG=$3
OUT=${OUT:-$PWD/gnome-out}; mkdir -p "$OUT"; P=$OUT/gnome_${TAG}
PEERS=${PEERS:-$(cd "$(dirname "$0")/../../../shared/desktop-peers" && pwd)}
source "$PEERS/lib.sh"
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
sleep "$DELAY"
QT_QPA_PLATFORM=offscreen "$TARNWICK" >"${P}_tarnwick.log" 2>&1 & track $!
# The extension reads the menu once it has built the indicator.
WAIT=20 wait_for grep -q "member=GetLayout" "${P}_monitor.log"; got=$?
sleep 2
/usr/bin/python3 "$PEERS/hosts/gdrive.py" shot "${P}_bar.png" 0 0 1280 32 >/dev/null 2>&1
if grep -q "Impossible to get basic properties" "${P}_shell.log"; then echo "RESULT $TAG FAIL (basic properties)"; exit 1; fi
if [ $got -ne 0 ]; then echo "RESULT $TAG FAIL (no GetLayout)"; exit 1; fi
echo "RESULT $TAG OK"
