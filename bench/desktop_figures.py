#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up and idle figures of Tarnwick against the baseline Qt tray program, side by side.

Runs everything on its own Xvfb display (started with -noreset, so the server never resets
between starts) and private session bus with a StatusNotifierWatcher (and a registered host
name, so that Qt's own tray also speaks StatusNotifierItem):
  - start-up: process start to the item registered with the watcher (wall time), and the CPU
    time all of the program's threads had spent by that moment (from each thread's schedstat),
    over N runs of each, alternating the programs so that machine noise hits them alike;
    median, min and max;
  - idle: resident memory after IDLE_RSS seconds, and wake-ups (context switches of every
    thread) over IDLE_WAKEUPS seconds with no network change and no menu use, per thread name;
  - the login launcher's resident memory after IDLE_RSS seconds beside a running Tarnwick (the
    launcher then only idles, as it does all session).

--before names a second Tarnwick (an earlier build) measured in the same run in the same way,
so that a change's figures come with the ones it replaces. It runs its idle phase on a second
display and bus of its own, because two Tarnwicks on one bus would be one instance.

As root, everything runs in a network namespace of its own: loopback, and a default route
through a veth pair whose far end answers nothing. Tarnwick then finds the network reachable and
starts its lookup as it would on a desktop, but the lookup reaches no other machine (its name
lookup goes unanswered). Without root the machine's own network is used, and the program's
lookup goes out.

--launcher-baseline names a bare QtCore and QtDBus program that owns a bus name and idles
(bench/baseline/BaselineBusName.cpp): the floor the launcher is measured against.

usage: desktop_figures.py TARNWICK BASELINE [--before TARNWICK] [--launcher-baseline PROGRAM]
                          [--runs N] [--idle-rss S] [--idle-wakeups S]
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

LAUNCHER = "Library/LoginItems/TarnwickLauncher.app/Contents/bin/tarnwick-launcher"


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


def spin(seconds):
    """Serves the D-Bus main loop for a while."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        GLib.MainContext.default().iteration(False)
        time.sleep(0.02)


def wait(cond, timeout=20):
    end = time.monotonic() + timeout
    ctx = GLib.MainContext.default()
    while not cond():
        if time.monotonic() > end:
            raise TimeoutError("condition not met")
        ctx.iteration(False)
        time.sleep(0.001)


def cpu_ns(pid):
    """CPU time of every live thread of pid, from schedstat (nanoseconds on the CPU)."""
    total = 0
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return None
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
    return total


def display_is_free(number):
    """No X server holds the display: no lock file, no socket file (which Xvfb would replace)
    and no abstract socket of its name."""
    name = f"/tmp/.X11-unix/X{number}"
    if os.path.exists(name) or os.path.exists(f"/tmp/.X{number}-lock"):
        return False
    with open("/proc/net/unix") as sockets:
        return not any(line.split()[-1] == "@" + name for line in sockets
                       if len(line.split()) >= 8)


class Peers:
    """Xvfb, a private bus and a watcher, and the environment programs run in; stopped by PID
    when done."""

    def __init__(self, tag):
        self.dir = tempfile.mkdtemp(prefix=f"tarnwick-bench-{tag}-")
        self.procs = []
        self.env = dict(os.environ)
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            self.env[key] = os.path.join(self.dir, key.lower())
            os.makedirs(self.env[key], exist_ok=True)
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.dir, "runtime")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        display = next(d for d in range(150, 250) if display_is_free(d))
        self.start(["Xvfb", f":{display}", "-screen", "0", "800x600x24", "-nolisten", "tcp",
                    "-noreset"])
        self.env["DISPLAY"] = f":{display}"
        wait(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"))
        conf = os.path.join(self.dir, "bus.conf")
        with open(conf, "w") as f:
            f.write(BUS_CONFIG.format(dir=self.dir))
        bus = self.start(["dbus-daemon", f"--config-file={conf}", "--nofork", "--print-address"],
                         stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        self.bus = dbus.bus.BusConnection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        self.start(["status-notifier-watcher"])
        wait(lambda: self.bus.name_has_owner("org.kde.StatusNotifierWatcher"))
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

        wait(register_host)
        # The program being started, and what was seen when its item registered.
        self.starting = None
        self.registered = []
        self.bus.add_signal_receiver(self.on_registered,
                                     signal_name="StatusNotifierItemRegistered",
                                     dbus_interface="org.kde.StatusNotifierWatcher")

    def on_registered(self, name):
        # The CPU time is read first, before anything else this process does can let the
        # program run on.
        t = time.monotonic()
        cpu = cpu_ns(self.starting.pid) if self.starting else None
        self.registered.append((t, cpu, str(name)))

    def start(self, argv, **kw):
        p = subprocess.Popen(argv, stderr=subprocess.DEVNULL, env=self.env, **kw)
        self.procs.append(p)
        return p

    def pid_of(self, name):
        name = name.split("/")[0]
        try:
            daemon = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         introspect=False)
            return int(daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus"))
        except dbus.DBusException:
            return None

    def launch(self, argv):
        """Starts argv; gives (process, seconds from start to its item registered, CPU ns of
        all its threads by then)."""
        self.registered.clear()
        t0 = time.monotonic()
        p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=self.env)
        self.starting = p
        found = []

        def registered():
            for t, cpu, name in self.registered:
                if self.pid_of(name) == p.pid:
                    found.append((t, cpu))
                    return True
            return p.poll() is not None

        try:
            wait(registered, timeout=30)
        finally:
            self.starting = None
        if not found:
            raise RuntimeError(f"{argv[0]} exited with {p.returncode} before registering")
        return p, found[0][0] - t0, found[0][1]

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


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


def pss_kib(pid):
    """Proportional set size: resident pages, those shared with other processes divided among
    them."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("Pss:"))


def children_rss_kib(pid):
    """Resident memory of pid's live children (the fetch program, while a lookup runs)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/children") as f:
                kids = f.read().split()
        except FileNotFoundError:
            continue
        for kid in kids:
            try:
                total += rss_kib(int(kid))
            except (FileNotFoundError, StopIteration):
                pass
    return total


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


def spread(values, unit, scale=1.0, digits=1):
    v = [x * scale for x in values]
    return (f"{statistics.median(v):.{digits}f} {unit} "
            f"(min {min(v):.{digits}f}, max {max(v):.{digits}f})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tarnwick")
    ap.add_argument("baseline")
    ap.add_argument("--before", help="an earlier Tarnwick, measured beside the same way")
    ap.add_argument("--launcher-baseline", help="a bare QtCore and QtDBus program")
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--idle-rss", type=float, default=30)
    ap.add_argument("--idle-wakeups", type=float, default=120)
    a = ap.parse_args()
    if private_network():
        print("network: a private namespace with a default route that answers nothing")
    else:
        print("network: the machine's own (not root): Tarnwick's lookup goes out")
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    programs = {"baseline": a.baseline, "tarnwick": a.tarnwick}
    if a.before:
        programs["before"] = a.before
    launchers = {k: os.path.join(os.path.dirname(os.path.dirname(programs[k])), LAUNCHER)
                 for k in programs if k != "baseline"}
    peers = {"main": Peers("main")}
    if a.before:
        peers["before"] = Peers("before")
    try:
        wall = {k: [] for k in programs}
        cpu = {k: [] for k in programs}
        # One start of each first, not counted: the first start after the display came up pays
        # for the display's and the page cache's first use.
        for program in programs.values():
            stop(peers["main"].launch([program])[0])
        for _ in range(a.runs):
            for key, program in programs.items():
                p, t, c = peers["main"].launch([program])
                wall[key].append(t)
                cpu[key].append(c)
                stop(p)
        for key in programs:
            print(f"start-up to registered, {key}: wall {spread(wall[key], 'ms', 1000)}; "
                  f"CPU of all threads by then {spread(cpu[key], 'ms', 1e-6)}")
        base_wall = statistics.median(wall["baseline"])
        base_cpu = statistics.median(cpu["baseline"])

        def compared(values, base, goal):
            return f"ratio {statistics.median(values) / base:.2f} (goal ≤ {goal})"

        figure(f"start-up to the item registered with the watcher, wall time, median of {a.runs}",
               spread(wall["tarnwick"], "ms", 1000),
               f"baseline {spread(wall['baseline'], 'ms', 1000)}, "
               f"{compared(wall['tarnwick'], base_wall, 1.15)}"
               + (f"; before: {spread(wall['before'], 'ms', 1000)}, "
                  f"{compared(wall['before'], base_wall, 1.15)}" if a.before else ""))
        figure("CPU time of all threads by the moment the item is registered (schedstat), "
               f"median of {a.runs}",
               spread(cpu["tarnwick"], "ms", 1e-6),
               f"baseline {spread(cpu['baseline'], 'ms', 1e-6)}, "
               f"{compared(cpu['tarnwick'], base_cpu, 1.2)}"
               + (f"; before: {spread(cpu['before'], 'ms', 1e-6)}, "
                  f"{compared(cpu['before'], base_cpu, 1.2)}" if a.before else ""))

        # Idle: every program at once, each Tarnwick on its own bus.
        idle = {}
        for key, program in programs.items():
            idle[key] = peers["before" if key == "before" else "main"].launch([program])[0]
        spin(a.idle_rss)
        rss = {k: rss_kib(p.pid) for k, p in idle.items()}
        kids = {k: children_rss_kib(p.pid) for k, p in idle.items()}
        for k in programs:
            print(f"resident after {a.idle_rss:.0f} s idle, {k}: {rss[k] / 1024:.1f} MiB"
                  + (f" (its live children: {kids[k] / 1024:.1f} MiB)" if kids[k] else ""))
        diff = lambda k: (rss[k] - rss["baseline"]) / 1024
        figure(f"resident memory after {a.idle_rss:.0f} s idle", f"{rss['tarnwick'] / 1024:.1f} MiB",
               f"baseline {rss['baseline'] / 1024:.1f} MiB, {diff('tarnwick'):+.1f} MiB (goal ≤ +4)"
               + (f"; before: {rss['before'] / 1024:.1f} MiB, {diff('before'):+.1f}" if a.before
                  else ""))

        before = {k: switches_by_thread(p.pid) for k, p in idle.items()}
        spin(a.idle_wakeups)
        totals = {}
        for k, p in idle.items():
            after = switches_by_thread(p.pid)
            delta = {t: after[t] - before[k].get(t, 0) for t in after}
            totals[k] = sum(delta.values())
            detail = ", ".join(f"{t}: {n}" for t, n in sorted(delta.items()) if n)
            print(f"wake-ups (context switches) over {a.idle_wakeups:.0f} s idle, {k}: "
                  f"{totals[k]} ({detail or 'none'})")
        figure(f"wake-ups (context switches of all threads) over {a.idle_wakeups:.0f} s idle",
               str(totals["tarnwick"]),
               f"baseline {totals['baseline']} (goal 0)"
               + (f"; before: {totals['before']}" if a.before else ""))

        # The launchers, each beside its own running Tarnwick: they find it and idle.
        running = {}
        for k, launcher in launchers.items():
            if os.access(launcher, os.X_OK):
                peer = peers["before" if k == "before" else "main"]
                running[k] = subprocess.Popen([launcher], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL, env=peer.env)
        if a.launcher_baseline:
            running["floor"] = subprocess.Popen([a.launcher_baseline], stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL, env=peers["main"].env)
        spin(a.idle_rss)
        alive = {k: p for k, p in running.items() if p.poll() is None}
        launcher_rss = {k: rss_kib(p.pid) for k, p in alive.items()}
        launcher_pss = {k: pss_kib(p.pid) for k, p in alive.items()}
        for k, v in launcher_rss.items():
            print(f"launcher resident after {a.idle_rss:.0f} s beside a running Tarnwick, {k}: "
                  f"{v / 1024:.1f} MiB (proportional {launcher_pss[k] / 1024:.1f} MiB)")
        if "tarnwick" in launcher_rss:
            mib = lambda k: (f"{launcher_rss[k] / 1024:.1f} MiB "
                             f"(proportional {launcher_pss[k] / 1024:.1f})")
            figure(f"TarnwickLauncher resident memory, idle ({a.idle_rss:.0f} s)", mib("tarnwick"),
                   "goal ≤ 10 MiB"
                   + (f"; bare QtCore + QtDBus program: {mib('floor')}" if "floor" in launcher_rss
                      else "")
                   + (f"; before: {mib('before')}" if "before" in launcher_rss else ""))
        for p in list(running.values()) + list(idle.values()):
            stop(p)
    finally:
        for peer in peers.values():
            peer.stop()


if __name__ == "__main__":
    sys.exit(main())
