#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of Tarnwick in a real status-area host: xfce4-panel with the indicator plugin and
# the Ayatana indicator service, the one host family that draws the item's label. Saves
#   panel-icon.png     the panel in icon mode
#   panel-address.png  the panel in address mode: the external address as text
#   menu.png           the menu opened from the panel
#   menu-details.png   the menu with its details revealed (interface names, organisation,
#                      location), as "Always show details" or Alt shows them
# and checks the address in the panel by OCR where tesseract is installed.
#
# Usage (as root): tests/e2e/screenshots.sh [BUILD_DIR] [OUT_DIR]
# The README's pictures are these, made by: tests/e2e/screenshots.sh build docs/screenshots
# Debian packages: xvfb x11-utils xdotool imagemagick dbus iproute2 openssl python3
#   xfce4-panel xfconf xfce4-indicator-plugin ayatana-indicator-application
#   (optional) tesseract-ocr tesseract-ocr-eng
#
# Nothing leaves the machine: the program runs in a network namespace of its own whose only
# way out is a made-up interface, and the lookup service's host name leads to a local HTTPS
# server inside it, with a certificate from a throw-away CA that only this namespace trusts.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "${1:-$HERE/../../build}" && pwd)
OUT=$(mkdir -p "${2:-$PWD/screenshots}" && cd "${2:-$PWD/screenshots}" && pwd)
PROGRAM=$BUILD/Tarnwick.app/Contents/bin/tarnwick
ADDRESS=203.0.113.7
# The stand-in lookup service: the program asks it first, as the user's own (services.json).
LOOKUP_HOST=lookup.tarnwick.test

log() { printf '[%s] %s\n' "$(date +%T)" "$*" >&2; }

# wait_for SECONDS CMD...: retries CMD every 0.1 s until it succeeds.
wait_for() {
  local tries=$(($1 * 10)); shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { log "timed out waiting for: $*"; return 1; }
    sleep 0.1
  done
}

if [ "${TARNWICK_SHOT_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "needs root (network namespace)" >&2; exit 2; }
  [ -x "$PROGRAM" ] || { echo "no program at $PROGRAM: build first" >&2; exit 2; }
  HOST=$LOOKUP_HOST PORT=443
  NS=tarnwick-shot-$$
  WORK=$(mktemp -d)
  cleanup() {
    ip netns delete "$NS" 2>/dev/null || true
    rm -rf "/etc/netns/$NS" "$WORK"
  }
  trap cleanup EXIT

  # The throw-away CA and the lookup host's certificate.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tarnwick test CA" \
    -keyout "$WORK/ca.key" -out "$WORK/ca.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$HOST" -keyout "$WORK/server.key" \
    -out "$WORK/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s\n' "$HOST" >"$WORK/ext.cnf"
  openssl x509 -req -in "$WORK/server.csr" -CA "$WORK/ca.crt" -CAkey "$WORK/ca.key" \
    -CAcreateserial -days 2 -extfile "$WORK/ext.cnf" -out "$WORK/server.crt" 2>/dev/null

  # ip netns exec lays these over /etc for the namespace alone.
  mkdir -p "/etc/netns/$NS/ssl/certs"
  cp "$WORK/ca.crt" "/etc/netns/$NS/ssl/certs/ca-certificates.crt"
  cp "$WORK/ca.crt" "/etc/netns/$NS/ssl/certs/tarnwick-test-ca.pem"
  openssl rehash "/etc/netns/$NS/ssl/certs" 2>/dev/null || true
  printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$HOST" >"/etc/netns/$NS/hosts"

  ip netns add "$NS"
  ip -n "$NS" link set lo up
  ip -n "$NS" link add tw0 type veth peer name tw1
  ip -n "$NS" addr add 192.0.2.10/24 dev tw0
  ip -n "$NS" link set tw0 up
  ip -n "$NS" link set tw1 up
  # A way to the internet, as far as the program can tell; nothing is sent through it.
  ip -n "$NS" route add default dev tw0

  # The folder X servers make where it is missing; inside, a tmpfs of our own goes over it.
  [ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }
  ip netns exec "$NS" env TARNWICK_SHOT_INSIDE=1 TARNWICK_SHOT_WORK="$WORK" \
    TARNWICK_SHOT_PORT="$PORT" "$0" "$BUILD" "$OUT"
  exit $?
fi

# ---- inside the namespace ----
WORK=$TARNWICK_SHOT_WORK
PIDS=()
stop_all() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  sleep 0.3
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill -9 "${PIDS[i]}" 2>/dev/null || true; done
}
trap stop_all EXIT

export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/runtime
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GTK_A11Y=none QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/tarnwick"
printf '[{"name": "Stand-in", "url": "https://%s:%s/", "fields": {"ip": "ip", "organisation": "organisation", "city": "city", "country": "country"}}]\n' \
  "$LOOKUP_HOST" "$TARNWICK_SHOT_PORT" >"$XDG_CONFIG_HOME/tarnwick/services.json"

# The stand-in lookup service.
/usr/bin/python3 - "$WORK" "$TARNWICK_SHOT_PORT" "$ADDRESS" >"$WORK/lookup.log" 2>&1 <<'PY' &
import http.server, json, ssl, sys
work, port, address = sys.argv[1], int(sys.argv[2]), sys.argv[3]
body = json.dumps({"ip": address, "organisation": "Example Networks", "city": "Leeds",
                   "country": "United Kingdom"}).encode()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(work + "/server.crt", work + "/server.key")
server.socket = context.wrap_socket(server.socket, server_side=True)
print("READY", flush=True)
server.serve_forever()
PY
PIDS+=($!)
wait_for 10 grep -q READY "$WORK/lookup.log"

# ip netns exec gave us a mount namespace of our own, and the abstract sockets are the network
# namespace's: with its own /tmp/.X11-unix, Xvfb takes no other X server's display, and replaces
# or removes none of their sockets.
mount -t tmpfs -o mode=1777,nosuid,nodev,noexec,size=1m tmpfs /tmp/.X11-unix
Xvfb -displayfd 3 -screen 0 640x300x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
PIDS+=($!)
wait_for 10 test -s "$WORK/display"
export DISPLAY=:$(head -1 "$WORK/display")

cat >"$WORK/bus.conf" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$WORK</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
XML
dbus-daemon --config-file="$WORK/bus.conf" --nofork --print-address=3 3>"$WORK/bus.addr" 2>/dev/null &
PIDS+=($!)
wait_for 10 test -s "$WORK/bus.addr"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus.addr")
has_name() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

dbus-monitor --session "interface='com.canonical.dbusmenu'" >"$WORK/monitor.log" 2>&1 &
PIDS+=($!)
/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service >"$WORK/service.log" 2>&1 &
PIDS+=($!)
wait_for 10 has_name org.kde.StatusNotifierWatcher

panel_config() {
  local d=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$d"
  cat >"$d/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="indicator"/>
  </property>
</channel>
XML
}
panel_config
/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd >"$WORK/xfconfd.log" 2>&1 &
PIDS+=($!)
wait_for 10 has_name org.xfce.Xfconf
xfce4-panel --disable-wm-check >"$WORK/panel.log" 2>&1 &
PIDS+=($!)

# start_tarnwick true|false [true|false]: the program with showIpAddress (and
# alwaysShowDetails) set so.
start_tarnwick() {
  mkdir -p "$XDG_CONFIG_HOME/tarnwick"
  printf '[General]\nshowIpAddress=%s\nalwaysShowDetails=%s\n' "$1" "${2:-false}" \
    >"$XDG_CONFIG_HOME/tarnwick/tarnwick.conf"
  : >"$WORK/monitor.log.mark"
  "$PROGRAM" >"$WORK/tarnwick.log" 2>&1 &
  TARNWICK=$!
  PIDS+=($TARNWICK)
  wait_for 15 has_name org.tarnwick.Tarnwick
}
item_label() {
  local name
  name=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
           -m org.freedesktop.DBus.ListNames | grep -o "org.kde.StatusNotifierItem-$TARNWICK-[0-9]*" | head -1)
  gdbus call --session -d "$name" -o /StatusNotifierItem \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem XAyatanaLabel
}
panel_shot() {
  import -window root -crop 640x32+0+0 +repage "$OUT/$1.png"
  log "saved $OUT/$1.png"
}
# Lets the panel draw what it was told (no event tells when drawing is done).
settle() { sleep 1.5; }

fail=0
start_tarnwick false
wait_for 30 grep -q GetGroupProperties "$WORK/monitor.log"
settle
panel_shot panel-icon
kill "$TARNWICK"; wait "$TARNWICK" 2>/dev/null || true

start_tarnwick true
if wait_for 20 sh -c "$(declare -f item_label); TARNWICK=$TARNWICK item_label | grep -q '$ADDRESS'"; then
  log "label: $(item_label)"
else
  log "the lookup gave no address (lookup log: $(tail -3 "$WORK/lookup.log" | tr '\n' ' '))"
  fail=1
fi
settle
panel_shot panel-address
if command -v tesseract >/dev/null; then
  convert "$OUT/panel-address.png" -scale 300% -colorspace Gray "$WORK/ocr.png"
  TEXT=$(tesseract "$WORK/ocr.png" - --psm 7 2>/dev/null || true)
  if grep -qF "$ADDRESS" <<<"$TEXT"; then log "OK: the panel reads '$ADDRESS'"
  else log "FAIL: OCR of the panel gave: $TEXT"; fail=1; fi
fi

# menu_shot NAME: opens the menu (the indicator opens it on a left click on the item) and saves
# the screen.
menu_shot() {
  : >"$WORK/monitor.log"
  local x
  for x in 16 40 60 80; do
    xdotool mousemove "$x" 16 click 1
    if wait_for 3 grep -q 'member=AboutToShow' "$WORK/monitor.log"; then break; fi
  done
  settle
  import -window root -crop 320x300+0+0 +repage "$OUT/$1.png"
  log "saved $OUT/$1.png"
  xdotool key Escape
  grep -q 'member=AboutToShow' "$WORK/monitor.log" || { log "FAIL: the menu did not open"; fail=1; }
}
menu_shot menu

kill "$TARNWICK"; wait "$TARNWICK" 2>/dev/null || true
start_tarnwick false true
wait_for 30 grep -q GetGroupProperties "$WORK/monitor.log"
settle
# A host sizes its menu before the opening reveals the details: from the second opening on, the
# menu is laid out with them.
menu_shot menu-details
menu_shot menu-details
exit $fail
