#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpus of fuzz_netlink_messages from real kernel replies.

Run once, as root, in a network namespace of its own:
    unshare -n fuzz/netlink/make_seeds.py fuzz/corpus/netlink_messages
It sets up documentation addresses on veth links, asks the kernel what the state reader asks
(route to 8.8.8.8, that route's link, the link dump, the address dump of both families, the
route to 2001:4860:4860::8888 and its link) from port 4242 with sequences 1 to 6, and writes the
datagrams in the fuzzer's framing:
[control byte][u16 length, little endian][datagram]; control bit 0 marks a stranger's datagram.
A few seeds are the same replies altered by hand where the kernel cannot be made to send them.
"""

import os
import socket
import struct
import subprocess
import sys

PORT = 4242
NLMSG_ERROR, NLMSG_DONE = 2, 3
NLM_F_REQUEST, NLM_F_MULTI, NLM_F_DUMP, NLM_F_DUMP_INTR = 1, 2, 0x300, 0x10
RTM_NEWLINK, RTM_GETLINK, RTM_GETADDR, RTM_GETROUTE = 16, 18, 22, 26
IFLA_EXT_MASK, IFLA_WIRELESS, RTA_DST, RTA_OIF = 29, 11, 1, 4
RTEXT_FILTER_SKIP_STATS = 1 << 3


def ip(*args):
    subprocess.run(["ip", *args], check=True)


def align(data):
    return data + b"\0" * (-len(data) % 4)


def attribute(kind, data):
    return align(struct.pack("=HH", 4 + len(data), kind) + data)


def message(kind, flags, sequence, payload, port=0):
    return struct.pack("=IHHII", 16 + len(payload), kind, flags, sequence, port) + payload


def route_request(sequence, family=socket.AF_INET):
    if family == socket.AF_INET:
        length, destination = 32, socket.inet_aton("8.8.8.8")
    else:
        length, destination = 128, socket.inet_pton(family, "2001:4860:4860::8888")
    rtmsg = struct.pack("=BBBBBBBBI", family, length, 0, 0, 0, 0, 0, 0, 0)
    return message(RTM_GETROUTE, NLM_F_REQUEST, sequence, rtmsg + attribute(RTA_DST, destination))


def link_request(sequence, index, dump):
    ifinfomsg = struct.pack("=BxHiII", socket.AF_UNSPEC, 0, index, 0, 0)
    flags = NLM_F_REQUEST | (NLM_F_DUMP if dump else 0)
    mask = attribute(IFLA_EXT_MASK, struct.pack("=I", RTEXT_FILTER_SKIP_STATS))
    return message(RTM_GETLINK, flags, sequence, ifinfomsg + mask)


def address_request(sequence):
    ifaddrmsg = struct.pack("=BBBBI", socket.AF_UNSPEC, 0, 0, 0, 0)
    return message(RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, sequence, ifaddrmsg)


def exchange(sock, request, dump):
    """The datagrams of one reply."""
    sock.send(request)
    datagrams = []
    while True:
        data = sock.recv(65536)
        datagrams.append(data)
        kind = struct.unpack_from("=H", data, 4)[0]
        if not dump or kind in (NLMSG_DONE, NLMSG_ERROR):
            return datagrams
        # The last message of a multipart datagram may be DONE.
        offset = 0
        while offset + 16 <= len(data):
            length, kind = struct.unpack_from("=IH", data, offset)
            if kind in (NLMSG_DONE, NLMSG_ERROR):
                return datagrams
            offset += (length + 3) & ~3


def output_link(reply):
    """The RTA_OIF of a route reply; 0 for an error."""
    first = reply[0]
    index = 0
    if struct.unpack_from("=H", first, 4)[0] != NLMSG_ERROR:
        offset = 16 + 12
        while offset + 4 <= len(first):
            length, kind = struct.unpack_from("=HH", first, offset)
            if kind == RTA_OIF:
                index = struct.unpack_from("=I", first, offset + 4)[0]
            offset += (length + 3) & ~3
    return index


def read_state():
    sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, socket.NETLINK_ROUTE)
    sock.bind((PORT, 0))
    replies = [exchange(sock, route_request(1), False)]
    replies.append(exchange(sock, link_request(2, output_link(replies[0]), False), False))
    replies.append(exchange(sock, link_request(3, 0, True), True))
    replies.append(exchange(sock, address_request(4), True))
    replies.append(exchange(sock, route_request(5, socket.AF_INET6), False))
    replies.append(exchange(sock, link_request(6, output_link(replies[4]), False), False))
    sock.close()
    return replies


def frame(datagram, stranger=False):
    return struct.pack("<BH", 1 if stranger else 0, len(datagram)) + datagram


def write(directory, name, datagrams):
    with open(os.path.join(directory, name), "wb") as out:
        out.write(b"".join(frame(d, s) for d, s in datagrams))


def flatten(replies):
    return [(d, False) for reply in replies for d in reply]


def with_flag(datagram, flag):
    """Every message of a datagram with one more nlmsg_flags bit."""
    data = bytearray(datagram)
    offset = 0
    while offset + 16 <= len(data):
        length, kind, flags = struct.unpack_from("=IHH", data, offset)
        struct.pack_into("=H", data, offset + 6, flags | flag)
        offset += (length + 3) & ~3
    return bytes(data)


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    ip("link", "set", "lo", "up")
    # veth pairs: a container's kernel may have no dummy links.
    ip("link", "add", "eth0", "type", "veth", "peer", "name", "peer0")
    ip("link", "set", "peer0", "up")
    ip("link", "set", "eth0", "up")
    ip("addr", "add", "192.0.2.10/24", "dev", "eth0")
    ip("addr", "add", "192.0.2.11/24", "dev", "eth0", "label", "eth0:1")
    ip("link", "add", "br_lan", "type", "veth", "peer", "name", "peer1")
    ip("addr", "add", "198.51.100.1", "peer", "198.51.100.2", "dev", "br_lan")
    ip("addr", "add", "2001:db8::1/64", "dev", "br_lan")
    ip("addr", "add", "2001:db8:1::10/64", "dev", "eth0", "nodad")
    ip("addr", "add", "2001:db8:1::20/64", "dev", "eth0", "nodad", "preferred_lft", "0")
    ip("addr", "add", "fe80::10/64", "dev", "eth0", "nodad")

    # No default route: the lookup fails with ENETUNREACH.
    write(directory, "no_route", flatten(read_state()))

    ip("route", "add", "default", "via", "192.0.2.1", "dev", "eth0")
    replies = read_state()
    write(directory, "default_route", flatten(replies))

    # Both families routed; the IPv6 route through a link-local gateway.
    ip("-6", "route", "add", "default", "via", "fe80::1", "dev", "eth0")
    write(directory, "ipv6_default_route", flatten(read_state()))
    ip("-6", "route", "del", "default")

    # A stranger's copy of the route reply comes first, and is to be ignored.
    write(directory, "stranger_first", [(replies[0][0], True)] + flatten(replies))

    # A dump the kernel says changed while it ran.
    interrupted = [list(r) for r in replies]
    interrupted[2] = [with_flag(d, NLM_F_DUMP_INTR) for d in interrupted[2]]
    write(directory, "dump_interrupted", flatten(interrupted))

    # A radio event: the link with IFLA_WIRELESS added.
    link = replies[1][0]
    event = link[16:] + attribute(IFLA_WIRELESS, b"\0" * 8)
    write(directory, "wireless_event",
          [(replies[0][0], False), (message(RTM_NEWLINK, 0, 2, event, PORT), False)])

    # A dump that ends in failure (newer kernels put it in DONE), then a plain error.
    done_error = message(NLMSG_DONE, NLM_F_MULTI, 3, struct.pack("=i", -4), PORT)
    error = message(NLMSG_ERROR, 0, 4, struct.pack("=i", -16) + route_request(4)[:16], PORT)
    write(directory, "dump_fails", flatten(replies[:2]) + [(done_error, False), (error, False)])

    # The far end down: no carrier, the route stays.
    ip("link", "set", "peer0", "down")
    write(directory, "no_carrier", flatten(read_state()))

    # Down with the link: the route goes.
    ip("link", "set", "eth0", "down")
    write(directory, "link_down", flatten(read_state()))


if __name__ == "__main__":
    main()
