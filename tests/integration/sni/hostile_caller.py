#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fires random, malformed and hostile D-Bus calls at a status item and its menu.

Every method of org.kde.StatusNotifierItem and com.canonical.dbusmenu, the standard
Properties, Introspectable and Peer interfaces, unknown methods, interfaces and paths, with
right, wrong and random arguments. Seeded: the same seed makes the same choices (which menu
ids exist, and how many calls fit in the time, still depend on the program). Clicks on the ids
given with --avoid-click are never sent, so the program is not quit on purpose.

Prints the seed first, then one JSON line with the counts, the errors by name and the slowest
replies:
  tried             calls sent
  errors            error replies
  unanswered        calls without a reply before the timeout (a hung program)
  unexpected        calls that must succeed but got an error or a wrong answer
  no_reply          calls sent with NO_REPLY_EXPECTED (counted in tried, never answered)
  disconnects       times the bus dropped this peer (then it connects again)
"""

import argparse
import array
import json
import math
import random
import string
import sys
import time

from gi.repository import Gio, GLib

ITEM_PATH = "/StatusNotifierItem"
MENU_PATH = "/MenuBar"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
INTROSPECT_IFACE = "org.freedesktop.DBus.Introspectable"
PEER_IFACE = "org.freedesktop.DBus.Peer"

ITEM_METHODS = {
    "Activate": "ii",
    "SecondaryActivate": "ii",
    "ContextMenu": "ii",
    "Scroll": "is",
    "ProvideXdgActivationToken": "s",
}
MENU_METHODS = {
    "GetLayout": "iias",
    "GetGroupProperties": "aias",
    "GetProperty": "is",
    "Event": "isvu",
    "EventGroup": "a(isvu)",
    "AboutToShow": "i",
    "AboutToShowGroup": "ai",
}
ITEM_PROPERTIES = [
    "Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "IconName", "IconPixmap",
    "OverlayIconName", "OverlayIconPixmap", "AttentionIconName", "AttentionIconPixmap",
    "AttentionMovieName", "ToolTip", "ItemIsMenu", "Menu", "XAyatanaLabel",
    "XAyatanaLabelGuide", "XAyatanaOrderingIndex",
]
MENU_PROPERTIES = ["Version", "TextDirection", "Status", "IconThemePath"]
ITEM_PROPERTY_NAMES = [
    "type", "label", "enabled", "visible", "icon-name", "icon-data", "shortcut", "toggle-type",
    "toggle-state", "children-display", "disposition", "accessible-desc",
]
EVENT_IDS = ["clicked", "hovered", "opened", "closed", "", "Clicked", "clicked\u00e9"]

INT32 = (-(2**31), 2**31 - 1)
BASIC = "ybnqiuxtdsog"
INT_RANGES = {
    "y": (0, 255), "n": (-(2**15), 2**15 - 1), "q": (0, 2**16 - 1), "i": INT32,
    "u": (0, 2**32 - 1), "x": (-(2**63), 2**63 - 1), "t": (0, 2**64 - 1),
}


class Fuzzer:
    def __init__(self, rng, avoid_click):
        self.rng = rng
        self.avoid_click = set(avoid_click)
        self.known_ids = [0]
        self.long_left = 1

    # --- values -------------------------------------------------------------------------

    def int_of(self, code):
        lo, hi = INT_RANGES[code]
        r = self.rng.random()
        if r < 0.3:
            return self.rng.choice([lo, hi, 0, 1, max(lo, -1)])
        if r < 0.5:
            return max(lo, min(hi, self.rng.randint(-64, 64)))
        return self.rng.randint(lo, hi)

    def text(self):
        r = self.rng.random()
        if r < 0.15:
            return ""
        if r < 0.3:
            return self.rng.choice(EVENT_IDS + ITEM_PROPERTY_NAMES + ITEM_PROPERTIES)
        if r < 0.4 and self.long_left > 0:
            # Long: up to a megabyte, once per call.
            self.long_left -= 1
            return self.rng.choice("aZ&<>%\u00e9\u4e2d") * self.rng.choice(
                [256, 4096, 65536, 1 << 20])
        if r < 0.55:
            # Any Unicode scalar values but NUL and surrogates.
            chars = []
            for _ in range(self.rng.randint(1, 40)):
                c = self.rng.randint(1, 0x10FFFF)
                if 0xD800 <= c <= 0xDFFF:
                    c = 0xFFFD
                chars.append(chr(c))
            return "".join(chars)
        alphabet = string.printable.replace("\x00", "")
        return "".join(self.rng.choice(alphabet) for _ in range(self.rng.randint(1, 30)))

    def object_path(self):
        if self.rng.random() < 0.3:
            return self.rng.choice(["/", ITEM_PATH, MENU_PATH, MENU_PATH + "/1"])
        parts = []
        for _ in range(self.rng.randint(1, 6)):
            parts.append("".join(self.rng.choice(string.ascii_letters + string.digits + "_")
                                 for _ in range(self.rng.randint(1, 12))))
        return "/" + "/".join(parts)

    def member_name(self):
        first = self.rng.choice(string.ascii_letters + "_")
        rest = "".join(self.rng.choice(string.ascii_letters + string.digits + "_")
                       for _ in range(self.rng.randint(0, 40)))
        return first + rest

    def interface_name(self):
        return ".".join(self.member_name() for _ in range(self.rng.randint(2, 5)))

    def signature(self, depth=0, containers_left=6):
        """One complete type, nesting at most containers_left deep."""
        r = self.rng.random()
        if containers_left <= 0 or r < 0.55:
            return self.rng.choice(BASIC)
        if r < 0.7:
            return "a" + self.signature(depth + 1, containers_left - 1)
        if r < 0.78:
            key = self.rng.choice(BASIC)
            return "a{" + key + self.signature(depth + 1, containers_left - 1) + "}"
        if r < 0.9:
            return "(" + "".join(self.signature(depth + 1, containers_left - 1)
                                 for _ in range(self.rng.randint(1, 4))) + ")"
        return "v"

    def value(self, sig, size_hint=4):
        """A Python value for one complete type, and the rest of the signature."""
        code = sig[0]
        if code in INT_RANGES:
            return self.int_of(code), sig[1:]
        if code == "b":
            return self.rng.random() < 0.5, sig[1:]
        if code == "d":
            return self.rng.choice([0.0, -1.5, 1e308, -1e-308, math.inf, -math.inf, math.nan,
                                    self.rng.uniform(-1e6, 1e6)]), sig[1:]
        if code == "s":
            return self.text(), sig[1:]
        if code == "o":
            return self.object_path(), sig[1:]
        if code == "g":
            return "".join(self.signature() for _ in range(self.rng.randint(0, 3))), sig[1:]
        if code == "v":
            inner = self.signature()
            return self.variant(inner), sig[1:]
        if code == "a":
            if sig[1] == "{":
                end = matching(sig, 1)
                key, value_sig = sig[2], sig[3:end]
                result = {}
                for _ in range(self.rng.randint(0, size_hint)):
                    result[self.value(key)[0]] = self.value(value_sig)[0]
                return result, sig[end + 1:]
            elem_end = complete_type_end(sig, 1)
            elem = sig[1:elem_end]
            items = [self.value(elem, size_hint)[0] for _ in range(self.rng.randint(0, size_hint))]
            if elem == "y":
                items = bytes(items)
            return items, sig[elem_end:]
        if code == "(":
            end = matching(sig, 0)
            inner = sig[1:end]
            fields = []
            while inner:
                field, inner = self.value(inner, size_hint)
                fields.append(field)
            return tuple(fields), sig[end + 1:]
        raise ValueError("unknown type code " + code)

    def variant(self, sig):
        return GLib.Variant(sig, self.value(sig)[0])

    def nested_variant(self, depth):
        v = GLib.Variant("i", self.int_of("i"))
        for _ in range(depth):
            v = GLib.Variant("v", v)
        return v

    def args_of(self, sig):
        values = []
        while sig:
            value, sig = self.value(sig)
            values.append(value)
        return values

    # --- arguments that mean something to the menu ------------------------------------------

    def menu_id(self):
        r = self.rng.random()
        if r < 0.6:
            return self.rng.choice(self.known_ids)
        if r < 0.8:
            return self.rng.choice([INT32[0], INT32[1], -1, 2**30, 999999])
        return self.rng.randint(-50, 200)

    def clickable_id(self, event_id, item_id):
        return not (event_id == "clicked" and item_id in self.avoid_click)

    def right_menu_call(self):
        method = self.rng.choice(list(MENU_METHODS))
        names = self.rng.sample(ITEM_PROPERTY_NAMES, self.rng.randint(0, 4))
        if method == "GetLayout":
            depth = self.rng.choice([-1, 0, 1, 2, -100, INT32[0], INT32[1]])
            return method, GLib.Variant("(iias)", (self.menu_id(), depth, names))
        if method == "GetGroupProperties":
            return method, GLib.Variant.new_tuple(self.id_array(), GLib.Variant("as", names))
        if method == "GetProperty":
            return method, GLib.Variant("(is)", (self.menu_id(), self.rng.choice(
                ITEM_PROPERTY_NAMES + [self.text()])))
        if method == "Event":
            event_id = self.rng.choice(EVENT_IDS)
            item_id = self.menu_id()
            if not self.clickable_id(event_id, item_id):
                return None
            data = self.variant(self.signature()) if self.rng.random() < 0.5 \
                else GLib.Variant("i", 0)
            return method, GLib.Variant("(isvu)", (item_id, event_id, data, self.int_of("u")))
        if method == "EventGroup":
            events = []
            for _ in range(self.rng.choice([0, 1, 3, 50])):
                event_id = self.rng.choice(EVENT_IDS)
                item_id = self.menu_id()
                if self.clickable_id(event_id, item_id):
                    events.append((item_id, event_id, GLib.Variant("s", self.text()),
                                   self.int_of("u")))
            return method, GLib.Variant("(a(isvu))", (events,))
        if method == "AboutToShow":
            return method, GLib.Variant("(i)", (self.menu_id(),))
        return method, GLib.Variant.new_tuple(self.id_array())

    def id_array(self):
        """An "ai" of menu ids, now and then 20000 of them, built from its bytes (fast)."""
        count = 20000 if self.rng.random() < 0.03 else self.rng.choice([0, 1, 5, 100, 2000])
        pool = self.known_ids + [INT32[0], INT32[1], -1, 999999, self.rng.randint(-50, 200)]
        ids = array.array("i", self.rng.choices(pool, k=count))
        return GLib.Variant.new_from_bytes(GLib.VariantType.new("ai"),
                                           GLib.Bytes.new(ids.tobytes()), False)

    def right_item_call(self):
        method = self.rng.choice(list(ITEM_METHODS))
        sig = ITEM_METHODS[method]
        if method in ("Activate", "SecondaryActivate", "ContextMenu"):
            point = self.rng.choice([(0, 0), (10, 10), (INT32[0], INT32[0]), (INT32[1], INT32[1]),
                                     (-5, 100000), (self.int_of("i"), self.int_of("i"))])
            return method, GLib.Variant("(" + sig + ")", point)
        if method == "Scroll":
            orientation = self.rng.choice(["vertical", "horizontal", "", self.text()])
            return method, GLib.Variant("(is)", (self.int_of("i"), orientation))
        return method, GLib.Variant("(s)", (self.text(),))

    # --- one call ---------------------------------------------------------------------------

    def random_body(self, arity=None):
        if arity is None:
            arity = self.rng.choice([0, 1, 1, 2, 2, 3, 4, 6])
        sigs = [self.signature() for _ in range(arity)]
        return GLib.Variant("(" + "".join(sigs) + ")", tuple(
            self.value(s)[0] for s in sigs))

    def next_call(self, destinations):
        """(destination, path, interface or None, member, body or None, must_succeed)."""
        self.long_left = 1
        dest = destinations[0] if self.rng.random() < 0.9 else self.rng.choice(destinations)
        primary = dest == destinations[0]
        kind = self.rng.random()
        menu = self.rng.random() < 0.55
        path, iface, methods = (MENU_PATH, MENU_IFACE, MENU_METHODS) if menu else \
            (ITEM_PATH, ITEM_IFACE, ITEM_METHODS)
        if kind < 0.30:
            call = self.right_menu_call() if menu else self.right_item_call()
            if call is None:
                return None
            method, body = call
            must = primary and method == "GetLayout" and body[0] == 0
            return dest, path, iface, method, body, must
        if kind < 0.45:
            # A known method with the right arity and random types.
            method = self.rng.choice(list(methods))
            arity = count_types(methods[method])
            return dest, path, iface, method, self.random_body(arity), False
        if kind < 0.55:
            # A known method with one argument too few or too many.
            method = self.rng.choice(list(methods))
            types = split_types(methods[method])
            if self.rng.random() < 0.5 and types:
                types = types[:-1]
            else:
                types = types + [self.signature()]
            sig = "(" + "".join(types) + ")"
            args = tuple(self.value(t)[0] for t in types)
            return dest, path, iface, method, GLib.Variant(sig, args), False
        if kind < 0.70:
            return self.properties_call(dest, path, iface, menu, primary)
        if kind < 0.75:
            return dest, self.rng.choice([path, "/", self.object_path()]), \
                INTROSPECT_IFACE, "Introspect", None, False
        if kind < 0.78:
            member = self.rng.choice(["Ping", "GetMachineId"])
            return dest, path, PEER_IFACE, member, None, True
        if kind < 0.85:
            # Unknown members, unknown interfaces, or no interface at all.
            member = self.rng.choice([self.member_name(), self.rng.choice(list(methods))])
            interface = self.rng.choice([None, self.interface_name(), iface])
            return dest, path, interface, member, self.random_body(), False
        if kind < 0.92:
            # A right call at a wrong path.
            call = self.right_menu_call() if menu else self.right_item_call()
            if call is None:
                return None
            wrong = self.rng.choice([self.object_path(), MENU_PATH if not menu else ITEM_PATH,
                                     "/"])
            return dest, wrong, iface, call[0], call[1], False
        if kind < 0.96:
            # Deeply nested variants and huge containers.
            depth = self.rng.choice([8, 30, 62])
            body = GLib.Variant("(v)", (self.nested_variant(depth),))
            member = self.rng.choice(list(methods) + ["Set"])
            if member == "Set":
                return dest, path, PROPS_IFACE, "Set", GLib.Variant(
                    "(ssv)", (iface, self.rng.choice(ITEM_PROPERTIES), self.nested_variant(depth))
                ), False
            return dest, path, iface, member, body, False
        # A layout request without the menu path's interface named: the slot is found by name.
        return dest, MENU_PATH, None, "GetLayout", GLib.Variant(
            "(iias)", (0, -1, [])), primary

    def safe(self, member, body):
        """False for a click on an avoided id, whatever way the call is made."""
        if body is None or member not in ("Event", "EventGroup"):
            return True
        sig = body.get_type_string()
        values = body.unpack()
        if member == "Event" and sig.startswith("(is"):
            return self.clickable_id(values[1], values[0])
        if member == "EventGroup" and sig.startswith("(a(is"):
            return all(self.clickable_id(e[1], e[0]) for e in values[0])
        return True

    def properties_call(self, dest, path, iface, menu, primary):
        names = MENU_PROPERTIES if menu else ITEM_PROPERTIES
        r = self.rng.random()
        interface = self.rng.choice([iface, iface, "", self.interface_name(),
                                     MENU_IFACE if not menu else ITEM_IFACE])
        if r < 0.4:
            name = self.rng.choice(names + [self.text()])
            must = interface == iface and name in names
            return dest, path, PROPS_IFACE, "Get", GLib.Variant("(ss)", (interface, name)), \
                must and primary
        if r < 0.6:
            must = interface == iface
            return dest, path, PROPS_IFACE, "GetAll", GLib.Variant("(s)", (interface,)), \
                must and primary
        if r < 0.85:
            name = self.rng.choice(names + [self.text()])
            value = self.variant(self.signature())
            return dest, path, PROPS_IFACE, "Set", GLib.Variant(
                "(ssv)", (interface, name, value)), False
        return dest, path, PROPS_IFACE, self.rng.choice(["Get", "GetAll", "Set", "Nope"]), \
            self.random_body(), False


def matching(sig, start):
    """Index of the bracket closing the one at start."""
    opening = sig[start]
    closing = ")" if opening == "(" else "}"
    depth = 0
    for i in range(start, len(sig)):
        if sig[i] == opening:
            depth += 1
        elif sig[i] == closing:
            depth -= 1
            if depth == 0:
                return i
    raise ValueError("unbalanced signature " + sig)


def complete_type_end(sig, start):
    code = sig[start]
    if code == "a":
        return complete_type_end(sig, start + 1)
    if code in "({":
        return matching(sig, start) + 1
    return start + 1


def split_types(sig):
    types = []
    i = 0
    while i < len(sig):
        end = complete_type_end(sig, i)
        types.append(sig[i:end])
        i = end
    return types


def count_types(sig):
    return len(split_types(sig))


def children_expected(body):
    """Whether a GetLayout of the root with this body must list the items."""
    return body is not None and body.get_type_string() == "(iias)" and body[1] != 0


def layout_ids(reply):
    ids = []

    def walk(node):
        ids.append(node[0])
        for child in node[2]:
            walk(child)

    walk(reply[1])
    return ids


class Runner:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.fuzzer = Fuzzer(self.rng, args.avoid_click)
        self.loop = GLib.MainLoop()
        self.counts = {"tried": 0, "errors": 0, "unanswered": 0, "unexpected": 0,
                       "no_reply": 0, "disconnects": 0, "local_refusals": 0}
        self.error_names = {}
        self.unexpected_examples = []
        self.slowest = {}
        self.outstanding = 0
        self.deadline = time.monotonic() + args.seconds
        self.connection = None
        self.connect()

    def connect(self):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            self.args.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.connection.set_exit_on_close(False)

    def refresh_ids(self):
        try:
            reply = self.connection.call_sync(
                self.args.destinations[0], MENU_PATH, MENU_IFACE, "GetLayout",
                GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE,
                self.args.timeout_ms, None)
            self.fuzzer.known_ids = layout_ids(reply.unpack())
        except GLib.Error as error:
            self.note_unexpected("GetLayout for ids", error.message)

    def note_unexpected(self, what, detail):
        self.counts["unexpected"] += 1
        if len(self.unexpected_examples) < 10:
            self.unexpected_examples.append(what + ": " + detail)

    def fill(self):
        while self.outstanding < self.args.window and time.monotonic() < self.deadline:
            if self.connection.is_closed():
                self.counts["disconnects"] += 1
                self.connect()
            if self.counts["tried"] % 2000 == 0:
                self.refresh_ids()
            call = self.fuzzer.next_call(self.args.destinations)
            if call is None or not self.fuzzer.safe(call[3], call[4]):
                continue
            dest, path, iface, member, body, must = call
            message = Gio.DBusMessage.new_method_call(dest, path, iface, member)
            if body is not None:
                message.set_body(body)
            no_reply = self.rng.random() < 0.05
            if no_reply:
                message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
                must = False
            self.counts["tried"] += 1
            try:
                if no_reply:
                    self.connection.send_message(message, Gio.DBusSendMessageFlags.NONE)
                    self.counts["no_reply"] += 1
                    continue
                self.outstanding += 1
                self.connection.send_message_with_reply(
                    message, Gio.DBusSendMessageFlags.NONE, self.args.timeout_ms, None,
                    self.on_reply, (member, must, time.monotonic(), children_expected(body)))
            except GLib.Error as error:
                # Refused here (a message D-Bus cannot carry): never reached the program.
                if not no_reply:
                    self.outstanding -= 1
                self.counts["tried"] -= 1
                self.counts["local_refusals"] += 1
                if self.counts["local_refusals"] <= 3:
                    print("refused locally: %s %s" % (member, error.message), file=sys.stderr)
        if self.outstanding == 0 and time.monotonic() >= self.deadline:
            self.loop.quit()

    def on_reply(self, connection, result, user_data):
        member, must, sent, children = user_data
        self.outstanding -= 1
        took = time.monotonic() - sent
        slowest = self.slowest.get(member, 0.0)
        self.slowest[member] = max(slowest, round(took, 3))
        try:
            reply = connection.send_message_with_reply_finish(result)
            if reply.get_message_type() == Gio.DBusMessageType.ERROR:
                self.counts["errors"] += 1
                name = reply.get_error_name()
                self.error_names[name] = self.error_names.get(name, 0) + 1
                if must:
                    self.note_unexpected(member, name)
            elif must and member == "GetLayout":
                root = reply.get_body().unpack()[1]
                if root[0] != 0 or bool(root[2]) != children:
                    self.note_unexpected(member, "wrong root: %r" % (root,))
        except GLib.Error as error:
            if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                self.counts["unanswered"] += 1
            elif error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.CLOSED):
                pass  # counted when the next call finds the connection closed
            else:
                self.note_unexpected(member, error.message)
        self.fill()

    def run(self):
        self.refresh_ids()
        GLib.idle_add(lambda: (self.fill(), False)[1])
        # Progress for whoever watches the log.
        GLib.timeout_add_seconds(10, self.progress)
        self.loop.run()
        self.counts["errors_by_name"] = self.error_names
        self.counts["unexpected_examples"] = self.unexpected_examples
        self.counts["known_ids"] = self.fuzzer.known_ids
        self.counts["slowest_reply_seconds"] = dict(
            sorted(self.slowest.items(), key=lambda kv: -kv[1])[:8])
        print(json.dumps(self.counts), flush=True)

    def progress(self):
        print("tried %d, errors %d, unanswered %d" % (
            self.counts["tried"], self.counts["errors"], self.counts["unanswered"]),
            file=sys.stderr, flush=True)
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True, help="the bus address")
    parser.add_argument("--destination", action="append", dest="destinations", required=True,
                        help="bus names of the program; the first is the status item's")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--avoid-click", type=int, action="append", default=[])
    parser.add_argument("--window", type=int, default=16, help="calls in flight at once")
    parser.add_argument("--timeout-ms", type=int, default=30000)
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(2**32)
    print("seed %d" % args.seed, flush=True)
    Runner(args).run()


if __name__ == "__main__":
    main()
