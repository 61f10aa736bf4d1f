#!/usr/bin/python3
"""Start-up and idle figures of Tarnwick against the baseline Qt tray program, side by side.

Runs everything on its own Xvfb display and private session bus with a StatusNotifierWatcher
(and a registered host name, so that Qt's own tray also speaks StatusNotifierItem):
  - start-up: process start to the item registered with the watcher, median of N runs each,
    alternating the two programs so that machine noise hits both alike;
  - idle: resident memory after IDLE_RSS seconds, and context switches of every thread over
    IDLE_SWITCHES seconds with no network change and no menu use, per thread name.

As root, everything runs in a network namespace of its own: loopback, and a default route
through a veth pair whose far end answers nothing. Tarnwick then finds the network reachable and
starts its lookup as it would on a desktop, but the lookup reaches no other machine (its name
lookup goes unanswered). Without root the machine's own network is used, and the program's
lookup goes out.

usage: desktop_figures.py TARNWICK BASELINE [--runs N] [--idle-rss S] [--idle-switches S]
"""
import argparse
import ctypes
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir={dir}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
"""


def private_network():
    """Moves this process (and all it starts later) into a new network namespace with loopback
    and an unanswered default route. False when not root or it cannot be made."""
    if os.geteuid() != 0:
        return False
    CLONE_NEWNET = 0x40000000
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        return False
    for command in ("link set lo up", "link add bench0 type veth peer name bench0peer",
                    "link set bench0 up", "link set bench0peer up",
                    "addr add 10.77.0.2/24 dev bench0", "route add default via 10.77.0.1"):
        subprocess.run(["ip", *command.split()], check=True)
    return True


class Peers:
    """Xvfb, a private bus and a watcher; stopped by PID when done."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tarnwick-bench-")
        self.procs = []
        env = os.environ
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env[key] = os.path.join(self.dir, key.lower())
            os.makedirs(env[key], exist_ok=True)
        env["XDG_RUNTIME_DIR"] = os.path.join(self.dir, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        display = next(d for d in range(150, 250) if not os.path.exists(f"/tmp/.X11-unix/X{d}"))
        self.start(["Xvfb", f":{display}", "-screen", "0", "800x600x24", "-nolisten", "tcp"])
        env["DISPLAY"] = f":{display}"
        self.wait(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"))
        conf = os.path.join(self.dir, "bus.conf")
        with open(conf, "w") as f:
            f.write(BUS_CONFIG.format(dir=self.dir))
        bus = self.start(["dbus-daemon", f"--config-file={conf}", "--nofork", "--print-address"],
                         stdout=subprocess.PIPE)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        env.pop("QT_QPA_PLATFORM", None)
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        self.bus = dbus.SessionBus()
        self.start(["status-notifier-watcher"])
        self.wait(lambda: self.bus.name_has_owner("org.kde.StatusNotifierWatcher"))
        # A host name, so that programs that wait for a host (Qt's tray) register at once.
        self.bus.request_name("org.kde.StatusNotifierHost-bench")
        watcher = self.bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                      introspect=False)

        def register_host():
            # The watcher owns its name a moment before its object answers.
            try:
                watcher.RegisterStatusNotifierHost("org.kde.StatusNotifierHost-bench",
                                                   dbus_interface="org.kde.StatusNotifierWatcher")
                return True
            except dbus.DBusException:
                time.sleep(0.01)
                return False

        self.wait(register_host)
        self.registered = []
        self.bus.add_signal_receiver(lambda name: self.registered.append((time.monotonic(), str(name))),
                                     signal_name="StatusNotifierItemRegistered",
                                     dbus_interface="org.kde.StatusNotifierWatcher")

    def start(self, argv, **kw):
        p = subprocess.Popen(argv, stderr=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def wait(self, cond, timeout=20):
        end = time.monotonic() + timeout
        ctx = GLib.MainContext.default()
        while not cond():
            if time.monotonic() > end:
                raise TimeoutError("condition not met")
            ctx.iteration(False)
            time.sleep(0.001)

    def pid_of(self, name):
        name = name.split("/")[0]
        try:
            daemon = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         introspect=False)
            return int(daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus"))
        except dbus.DBusException:
            return None

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def launch(peers, argv):
    """Starts argv; gives (process, seconds from start to its item registered)."""
    peers.registered.clear()
    t0 = time.monotonic()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = []

    def registered():
        for t, name in peers.registered:
            if peers.pid_of(name) == p.pid:
                found.append(t)
                return True
        return p.poll() is not None

    peers.wait(registered, timeout=30)
    if not found:
        raise RuntimeError(f"{argv[0]} exited with {p.returncode} before registering")
    return p, found[0] - t0


def stop(p):
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))


def switches_by_thread(pid):
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                comm = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                n = sum(int(l.split()[1]) for l in f if "ctxt_switches" in l)
        except FileNotFoundError:
            continue
        out[f"{comm}[{tid}]"] = n
    return out


def figure(name, value, target):
    """One row of scripts/bench's table."""
    print(f"FIGURE\t{name}\t{value}\t{target}", flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tarnwick")
    ap.add_argument("baseline")
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--idle-rss", type=float, default=30)
    ap.add_argument("--idle-switches", type=float, default=60)
    a = ap.parse_args()
    if private_network():
        print("network: a private namespace with a default route that answers nothing")
    else:
        print("network: the machine's own (not root): Tarnwick's lookup goes out")
    peers = Peers()
    try:
        times = {"tarnwick": [], "baseline": []}
        for _ in range(a.runs):
            for key, argv in (("baseline", [a.baseline]), ("tarnwick", [a.tarnwick])):
                p, t = launch(peers, argv)
                times[key].append(t)
                stop(p)
        med = {k: statistics.median(v) * 1000 for k, v in times.items()}
        ratio = med['tarnwick'] / med['baseline']
        print(f"start-up to registered (median of {a.runs}): tarnwick {med['tarnwick']:.1f} ms, "
              f"baseline {med['baseline']:.1f} ms, ratio {ratio:.2f}")
        figure(f"start-up to the item registered with the watcher, median of {a.runs}",
               f"{med['tarnwick']:.1f} ms",
               f"{med['baseline']:.1f} ms, ratio {ratio:.2f} (target ≤ 1.2)")

        procs = {k: launch(peers, [argv])[0] for k, argv in (("tarnwick", a.tarnwick), ("baseline", a.baseline))}
        end = time.monotonic() + a.idle_rss
        while time.monotonic() < end:
            GLib.MainContext.default().iteration(False)
            time.sleep(0.05)
        rss = {k: rss_kib(p.pid) for k, p in procs.items()}
        print(f"resident after {a.idle_rss:.0f} s idle: tarnwick {rss['tarnwick'] / 1024:.1f} MiB, "
              f"baseline {rss['baseline'] / 1024:.1f} MiB, difference {(rss['tarnwick'] - rss['baseline']) / 1024:.1f} MiB")
        figure(f"resident memory after {a.idle_rss:.0f} s idle", f"{rss['tarnwick'] / 1024:.1f} MiB",
               f"{rss['baseline'] / 1024:.1f} MiB, {(rss['tarnwick'] - rss['baseline']) / 1024:+.1f} MiB "
               "(target ≤ +8)")

        before = {k: switches_by_thread(p.pid) for k, p in procs.items()}
        time.sleep(a.idle_switches)
        totals = {}
        for k, p in procs.items():
            after = switches_by_thread(p.pid)
            delta = {t: after[t] - before[k].get(t, 0) for t in after}
            total = sum(delta.values())
            totals[k] = total
            detail = ", ".join(f"{t}: {n}" for t, n in sorted(delta.items()) if n)
            print(f"context switches over {a.idle_switches:.0f} s idle, {k}: {total} ({detail or 'none'})")
        figure(f"context switches of all threads over {a.idle_switches:.0f} s idle",
               str(totals["tarnwick"]), f"{totals['baseline']} (target: none)")
        for p in procs.values():
            stop(p)
    finally:
        peers.stop()


if __name__ == "__main__":
    sys.exit(main())
