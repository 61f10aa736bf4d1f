# SPDX-License-Identifier: GPL-3.0-or-later
# What the desktop-host scripts stand on; source it from bash. The script runs in a network
# namespace of its own (nothing it starts reaches another host), with throw-away HOME and XDG
# folders, a private session bus that starts nothing, and its own Xvfb where it asks for one.
# Everything started is tracked by PID and stopped by PID, newest first, when the script ends.
# Exit codes: 0 passed, 1 failed, 77 skipped (a host program is not installed).
set -u

# Re-run the calling script in a network namespace of its own, with only loopback up.
if [ -z "${TARNWICK_HOST_NETNS:-}" ]; then
    TARNWICK_HOST_NETNS=1 exec unshare --net -- /bin/bash -c 'ip link set lo up && exec "$@"' \
        bash /bin/bash "$0" "$@"
fi

RUN=$(mktemp -d)
PIDS=()
track() { PIDS+=("$1"); }
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null; done
    sleep 0.3
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill -9 "${PIDS[i]}" 2>/dev/null; done
    rm -rf "$RUN"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$RUN/home XDG_CONFIG_HOME=$RUN/home/.config XDG_CACHE_HOME=$RUN/home/.cache \
    XDG_DATA_HOME=$RUN/home/.local/share XDG_RUNTIME_DIR=$RUN/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1 GTK_A11Y=none
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

log() { printf '[%s] %s\n' "$(date +%T.%3N)" "$*" >&2; }
fail() { echo "RESULT FAIL ($*)"; exit 1; }

# A tool the script uses: missing means the test cannot say anything, which is a failure.
need() {
    local p
    for p in "$@"; do command -v "$p" >/dev/null || fail "$p is not installed"; done
}
# The desktop host under test: missing means the test does not apply here.
need_host() {
    local p
    for p in "$@"; do
        command -v "$p" >/dev/null || { echo "RESULT SKIP ($p is not installed)"; exit 77; }
    done
}

# wait_for CMD...: retries CMD for up to $WAIT seconds (10 unless told).
wait_for() {
    local t=$((${WAIT:-10} * 10))
    while ! "$@" >/dev/null 2>&1; do
        t=$((t - 1))
        [ $t -le 0 ] && { log "timed out waiting for: $*"; return 1; }
        sleep 0.1
    done
}

# start_xvfb [WxHxD]: Xvfb picks a free display itself and names it.
start_xvfb() {
    Xvfb -displayfd 5 -screen 0 "${1:-800x600x24}" -nolisten tcp -noreset \
        5>"$RUN/display" >"$RUN/xvfb.log" 2>&1 &
    track $!
    wait_for test -s "$RUN/display" || fail "Xvfb did not start: $(tail -3 "$RUN/xvfb.log")"
    export DISPLAY=":$(head -1 "$RUN/display")"
    wait_for xdpyinfo || fail "no display $DISPLAY"
}

# bus_config TYPE LISTEN: a bus that lets the test watch everything and activates nothing.
bus_config() {
    cat <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$1</type>
  <listen>$2</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

start_bus() {
    bus_config session "unix:path=$RUN/bus" >"$RUN/bus.conf"
    dbus-daemon --config-file="$RUN/bus.conf" --nofork >"$RUN/bus.log" 2>&1 &
    track $!
    wait_for test -S "$RUN/bus" || fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$RUN/bus
}

# GNOME Shell asks the system bus for logind and others; a private one answers nothing.
start_system_bus() {
    bus_config system "unix:path=$RUN/sysbus" >"$RUN/sys.conf"
    dbus-daemon --config-file="$RUN/sys.conf" --nofork >"$RUN/sysbus.log" 2>&1 &
    track $!
    wait_for test -S "$RUN/sysbus" || fail "no system bus"
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$RUN/sysbus
}

bus_has() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

# The IconName of the first item registered with the watcher.
registered_icon_name() {
    local item
    item=$(gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
        RegisteredStatusNotifierItems | grep -o "':[0-9.]*" | head -1 | tr -d "'")
    [ -n "$item" ] || return 1
    gdbus call --session -d "$item" -o /StatusNotifierItem \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem IconName
}

# The AppIndicator extension's uuid as installed (Debian packages it under Ubuntu's).
appindicator_uuid() {
    ls /usr/share/gnome-shell/extensions 2>/dev/null |
        grep -m1 -E '^(appindicatorsupport@rgcjonas.gmail.com|ubuntu-appindicators@ubuntu.com)$'
}

# start_gnome_shell LOG: headless GNOME Shell on the private buses, its settings in the keyfile
# the caller wrote to $XDG_CONFIG_HOME/glib-2.0/settings/keyfile.
start_gnome_shell() {
    export GSETTINGS_BACKEND=keyfile
    gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 >"$1" 2>&1 &
    track $!
    WAIT=60 wait_for bus_has org.gnome.Shell || fail "GNOME Shell did not start: $(tail -3 "$1")"
}

# gnome_bar_shot FILE: the top bar (1280×32) as GNOME Shell draws it.
gnome_bar_shot() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/gnome_screenshot.py" "$1" 0 0 1280 32 \
        >"$RUN/shot.log" 2>&1 && [ -s "$1" ]
}

# bar_glyph BEFORE AFTER: "COUNT MEAN BAR": how many pixels right of the clock (where the
# extension puts its items) are lighter than the bar by more than 40 in AFTER and were not in
# BEFORE, their mean lightness, and the bar's (0…255, at its left end). GNOME's bar is dark: an
# icon drawn there shows light.
bar_glyph() {
    local bar
    bar=$(convert "$2" -crop 1x1+2+2 -colorspace Gray -format '%[fx:int(255*u)]' info:)
    paste -d' ' <(convert "$1" -crop 580x32+700+0 +repage -colorspace Gray txt:- | tail -n +2) \
                <(convert "$2" -crop 580x32+700+0 +repage -colorspace Gray txt:- | tail -n +2) |
        awk -v bar="$bar" '{ for (k = 2; k <= NF; k++) if ($k ~ /^\(/) { if (!b) b = $k; else a = $k }
                             split(b, x, "[(),]"); split(a, y, "[(),]"); b = ""; v = y[2] + 0
                             if (v - bar > 40 && x[2] + 0 - bar <= 40) { n++; s += v } }
                           END { printf "%d %.0f %d", n, n ? s / n : 0, bar }'
}
