#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A screenshot of Plasma 6's widget on a panel: plasmashell's desktop shell under Xvfb, with a
# saved layout of one bottom panel holding the widget, on a private session bus whose
# org.tarnwick.Tarnwick is the stand-in status owner of the integration tests (the address
# 203.0.113.7 in Leeds), so that no lookup is needed. Saves
#   plasma6-compact.png  the panel's left end: the address as panel text
#
# Usage: tests/e2e/plasma6_screenshots.sh [BUILD_DIR] [OUT_DIR]
# The README's picture is this, made in the Debian 13 root by:
#   tests/e2e/plasma6_screenshots.sh build-trixie docs/screenshots
# Debian packages: plasma-workspace plasma-desktop xvfb xdotool imagemagick dbus python3-dbus
#   python3-gi
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
OUT=$(mkdir -p "${2:-$PWD/screenshots}" && cd "${2:-$PWD/screenshots}" && pwd)
RUN=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$RUN"
}
trap cleanup EXIT

if [[ -z ${TARNWICK_SCREENSHOT_BUS:-} ]]; then
    # Again inside a session bus of its own.
    exec dbus-run-session -- env TARNWICK_SCREENSHOT_BUS=1 "$0" "$BUILD" "$OUT"
fi

export HOME=$RUN/home XDG_CONFIG_HOME=$RUN/home/.config XDG_CACHE_HOME=$RUN/home/.cache \
    XDG_DATA_HOME=$RUN/home/.local/share XDG_RUNTIME_DIR=$RUN/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc" <<'LAYOUT'
[Containments][1]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][1][Applets][2]
immutability=1
plugin=org.tarnwick.address

[Containments][1][General]
AppletOrder=2
LAYOUT

# Xvfb names the display it took on the descriptor it is given.
exec 3>"$RUN/display"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >"$RUN/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $RUN/display ]] && break; sleep 0.1; done
DISPLAY=:$(cat "$RUN/display")
export DISPLAY QT_QPA_PLATFORM=xcb

mkfifo "$RUN/owner-input"
/usr/bin/python3 "$HERE/../integration/dbusapi/status_owner.py" "$DBUS_SESSION_BUS_ADDRESS" \
    <"$RUN/owner-input" >"$RUN/owner.log" 2>&1 &
pids+=($!)
exec 4>"$RUN/owner-input"
for _ in $(seq 100); do grep -q owned "$RUN/owner.log" && break; sleep 0.1; done

# The shell loads nothing without the activity manager; it is started here, not by the bus.
activities=$(ls /usr/lib/*/libexec/kactivitymanagerd /usr/libexec/kactivitymanagerd 2>/dev/null | head -1 || true)
"$activities" >"$RUN/activities.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner \
        string:org.kde.ActivityManager >/dev/null 2>&1 && break
    sleep 0.1
done

export XDG_DATA_DIRS=$BUILD/plasma/share:/usr/share
export QT_LOGGING_RULES=org.tarnwick.address.debug=true
plasmashell --no-respawn >"$RUN/plasmashell.log" 2>&1 &
pids+=($!)
# The widget reports its panel text, and where, once it is drawn.
for _ in $(seq 300); do grep -q '^org.tarnwick.address: compact: 203.0.113.7 at' "$RUN/plasmashell.log" && break; sleep 0.1; done
grep -q '^org.tarnwick.address: compact: 203.0.113.7 at' "$RUN/plasmashell.log" || { cat "$RUN/plasmashell.log" >&2; exit 1; }
sleep 2
read -r x y < <(grep '^org.tarnwick.address: compact: 203.0.113.7 at' "$RUN/plasmashell.log" | tail -1 | awk '{print $(NF-1), $NF}')
height=$(xdotool getdisplaygeometry | awk '{print $2}')
# The panel's left end (it floats over the wallpaper), from the bottom of the screen up.
top=$((y - 30))
import -window root -crop "$((x * 2 + 40))x$((height - top))+0+${top}" +repage "$OUT/plasma6-compact.png"
echo "plasma6_screenshots: $OUT/plasma6-compact.png"
