#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpus of fuzz_dbusmenu_calls: call scripts as hosts and the program make them.

    fuzz/sni/make_seeds.py fuzz/corpus/dbusmenu_calls

The encoding follows Session::runStep in DBusMenuCallsFuzzer.cpp; ids below 0x80 pick an item
by its place (0: the root, 1..: the menu's items in order), 0x80 + n is the raw id n.
"""

import os
import struct
import sys

GET_LAYOUT, GET_GROUP, GET_PROPERTY, EVENT, EVENT_GROUP, ABOUT_TO_SHOW, ABOUT_TO_SHOW_GROUP = range(7)
ACTIVATE, SECONDARY, SCROLL, CONTEXT_MENU, ADD, REMOVE, CHANGE, TURN, TEXTS, REEXPORT = range(7, 17)

# Places of the status menu's items.
ROOT, HEADING, ADDRESS, DETAIL, SEPARATOR, ORGANISATION, DETAILS, IPV4, IPV6, COPY, REFRESH, QUIT = range(12)
CLICKED, OPENED, CLOSED, HOVERED = range(4)
NAMES = {"type": 0, "label": 1, "enabled": 2, "visible": 3, "icon-data": 4, "toggle-type": 5,
         "toggle-state": 6, "children-display": 7}


def text(value):
    data = value.encode()
    return bytes([len(data)]) + data


def i32(value):
    return struct.pack("<i", value)


def names(*items):
    return bytes([len(items)]) + bytes(NAMES[n] for n in items)


def ids(*places):
    return bytes([len(places)]) + bytes(places)


def event(place, kind, timestamp=0):
    return bytes([place, kind, 0]) + i32(7) + struct.pack("<I", timestamp)


def step(op, *parts):
    return bytes([op]) + b"".join(parts)


SEEDS = {
    # A host as most do it: the layout, the opening, a click, the closing.
    "open_click_close": [
        step(GET_LAYOUT, bytes([ROOT, 0xff]), names()),
        step(ABOUT_TO_SHOW, bytes([ROOT])),
        step(EVENT, event(ROOT, OPENED)),
        step(GET_GROUP, ids(ADDRESS, DETAIL, QUIT), names("label", "visible")),
        step(EVENT, event(IPV6, CLICKED, 1000)),
        step(TURN),
        step(EVENT, event(ROOT, CLOSED)),
        step(TURN),
    ],
    # The refresh item rebuilds the address lines while the menu is open.
    "rebuild_while_open": [
        step(EVENT_GROUP, bytes([2]), event(ROOT, OPENED), event(REFRESH, CLICKED)),
        step(TURN),
        step(GET_LAYOUT, bytes([ROOT, 1]), names("label", "enabled", "type")),
        step(GET_PROPERTY, bytes([ADDRESS, NAMES["label"]])),
        step(EVENT, event(ROOT, CLOSED)),
    ],
    # The program changes its menu between calls.
    "program_changes": [
        step(ADD, bytes([0, 3]), text("br_lan: 192.0.2.1 &Copy"), bytes([0x10])),
        step(CHANGE, bytes([ADDRESS - 1, 0]), text("AT&&T __x__ &&&y")),
        step(CHANGE, bytes([DETAILS - 1, 4, 0])),
        step(CHANGE, bytes([HEADING - 1, 1, 1])),
        step(GET_GROUP, ids(HEADING, ADDRESS), names()),
        step(REMOVE, bytes([2, 1])),
        step(REMOVE, bytes([5, 0])),
        step(TURN),
        step(ADD, bytes([2, 0])),
        step(ADD, bytes([1, 9]), text("")),
        step(GET_LAYOUT, bytes([ROOT, 0xff]), names()),
    ],
    # Ids that are gone or never were.
    "unknown_ids": [
        step(GET_GROUP, bytes([3, 0x80 + 90, 0xff]) + i32(-5) + bytes([ROOT]), names("label")),
        step(GET_PROPERTY, bytes([0x80 + 60, 1])),
        step(EVENT_GROUP, bytes([2]), event(0x80 + 70, CLICKED), event(0x80 + 71, OPENED)),
        step(ABOUT_TO_SHOW_GROUP, ids(0x80 + 99, ADDRESS, ROOT)),
        step(GET_LAYOUT, bytes([0x80 + 77, 0xff]), names()),
        step(REMOVE, bytes([ADDRESS - 1, 0])),
        step(EVENT, event(ADDRESS, CLICKED)),
        step(TURN),
    ],
    # Openings said twice, or both ways, or never closed.
    "openings": [
        step(ABOUT_TO_SHOW, bytes([ROOT])),
        step(ABOUT_TO_SHOW, bytes([ROOT])),
        step(EVENT, event(ROOT, OPENED)),
        step(EVENT, event(ROOT, OPENED)),
        step(ABOUT_TO_SHOW_GROUP, ids(ROOT, ROOT, DETAIL)),
        step(EVENT, event(ROOT, CLOSED)),
        step(EVENT, event(ROOT, CLOSED)),
    ],
    # The status item's own calls, its texts, and its menu given again.
    "status_item": [
        step(ACTIVATE, i32(0), i32(0)),
        step(CONTEXT_MENU, i32(640), i32(12)),
        step(SECONDARY, i32(1), i32(1)),
        step(SCROLL, i32(120), bytes([1])),
        step(TEXTS, text("192.0.2.10"), bytes([1])),
        step(TEXTS, text('Organisation: AT&T <Labs> "x"'), bytes([0])),
        step(EVENT, event(ROOT, OPENED)),
        step(REEXPORT),
        step(GET_LAYOUT, bytes([ROOT, 0xff]), names()),
    ],
}


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for name, steps in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(b"".join(steps))


if __name__ == "__main__":
    main()
