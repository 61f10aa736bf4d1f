#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of Plasma 5's widget in plasmawindowed under Xvfb, on a private session bus whose
# org.tarnwick.Tarnwick is the stand-in status owner of the integration tests (the address
# 203.0.113.7 in Leeds), so that no lookup is needed. Saves
#   plasma5-compact.png  the compact form: the address as text
#   plasma5-popup.png    the popup opened by a click on it
#
# Usage: tests/e2e/plasma5_screenshots.sh [BUILD_DIR] [OUT_DIR]
# The README's pictures are these, made by: tests/e2e/plasma5_screenshots.sh build docs/screenshots
# Debian packages: plasma-workspace xvfb x11-utils xdotool imagemagick dbus python3-dbus python3-gi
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
    XDG_RUNTIME_DIR=$RUN/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Xvfb names the display it took on the descriptor it is given.
exec 3>"$RUN/display"
Xvfb -displayfd 3 -screen 0 480x360x24 -nolisten tcp >"$RUN/xvfb.log" 2>&1 &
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

export XDG_DATA_DIRS=$HERE/plasma5shell-data:$BUILD/plasma/plasma5/data:/usr/share
export QML2_IMPORT_PATH=$BUILD/plasma/plasma5/plugin/qml
plasmawindowed -p org.tarnwick.testshell org.tarnwick.address >"$RUN/plasmawindowed.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Tarnwick$' 2>/dev/null | head -1) && [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { cat "$RUN/plasmawindowed.log" >&2; exit 1; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$OUT/plasma5-compact.png"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 2
import -window root "$OUT/plasma5-popup.png"
# Only the part of the screen that holds the widget and its popup: the bare root is trimmed.
convert "$OUT/plasma5-popup.png" -trim +repage "$OUT/plasma5-popup.png"
echo "plasma5_screenshots: $OUT/plasma5-compact.png $OUT/plasma5-popup.png"
