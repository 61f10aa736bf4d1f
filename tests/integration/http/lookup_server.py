#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small HTTPS server for the HTTP client's tests and benchmarks, friendly and hostile.

Makes a throw-away CA and a server certificate for 127.0.0.1 and localhost with openssl in DIR
(DIR/ca.pem is the CA the client must trust), listens on 127.0.0.1 on free ports and prints
them ("TLS PLAIN SILENT DRIP DUAL") on its first line of output:

  TLS      HTTPS, the paths below
  PLAIN    the same answers without TLS
  SILENT   takes TCP connections, reads the TLS client hello and never answers
  DRIP     reads the client hello, announces a 16 KiB handshake record and sends it one byte a
           second
  DUAL     HTTPS as TLS, on 127.0.0.1 and on ::1 with the same port number (0 when ::1 cannot
           be had)

The path of a request chooses the answer (the same on TLS and PLAIN):

  /echo-headers    200, JSON: {"headers": [[name, value], ...], "connection": n}
  /lookup          200, a lookup reply object
  /gzip /deflate /br   200, the lookup reply in that Content-Encoding
  /gzip-bomb       200, gzip of a body that decodes to 2 MiB
  /status500       500, a lookup reply object
  /status429       429 without Retry-After
  /status429-retry/V   429 with "Retry-After: V" (V percent-decoded)
  /not-json        200, an HTML page
  /stall           reads the request and never answers
  /size/N          200, N bytes of 'a'
  /stream/N        200, N bytes of 'a' with a Content-Length, written 64 KiB at a time
  /chunked/N       200, N bytes of 'a' as a chunked body of 64 KiB chunks
  /drip-body/MS    200 with a Content-Length of 1 MiB, then one byte every MS milliseconds,
                   forever
  /drip-headers/MS the status line and headers one byte every MS milliseconds, forever
  /short-body      200 with a Content-Length of 4096, 100 bytes, then the connection closes
  /redirect-http   302 to http://127.0.0.1:PLAIN/lookup
  /redirect-https  302 to https://127.0.0.1:TLS/lookup
  /redirect-loop   302 to itself
  /burst/N         200, a lookup reply distinct for every request, after a varying delay (up to
                   0.3 s); every Nth request (the last of a round of N) waits 1.3 s
  /log/PATH        200, JSON: {"requests": how many requests asked for PATH,
                   "sent": the "ip" of every /burst reply, in the order they went out}
  /connections     200, the number of TCP connections accepted so far
  /client-address  200, the client's address as the server saw it (127.0.0.1 or ::1)
  /client-address.json  the same as a lookup reply: {"ip": "<the client's address>"}
"""

import collections
import ctypes
import gzip
import http.server
import itertools
import json
import os
import resource
import signal
import socket
import urllib.parse
import socketserver
import subprocess
import sys
import threading
import zlib

# The helper is imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
from throwaway_ca import server_context  # noqa: E402

LOOKUP_REPLY = json.dumps({
    "ip": "203.0.113.7",
    "city": "Leeds",
    "country": "United Kingdom",
    "organisation": "Example Networks",
}).encode()

BLOCK = 64 << 10


def brotli(data):
    return subprocess.run(["brotli", "-c"], input=data, check=True,
                          stdout=subprocess.PIPE).stdout


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, Nagle's algorithm holds the
    # body back until the client's delayed acknowledgement, some 40 ms later.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def send(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    # PREFIX and then 'a', one byte every INTERVAL seconds, until the client goes away (a
    # write fails) or the server stops.
    def drip(self, interval, prefix=b""):
        for i in itertools.count():
            if self.server.stopping.wait(interval):
                return
            self.wfile.write(prefix[i:i + 1] or b"a")

    def burst(self, path, number, size):
        round_, index = divmod(number, size)
        if index == size - 1:
            # The last of a round goes out only after every other reply of the round, and a
            # moment later, so that it is also the last to arrive however slow the client is.
            def others_sent():
                return len(self.server.sent[path]) - round_ * size >= size - 1
            with self.server.lock:
                while not others_sent() and not self.server.stopping.is_set():
                    self.server.lock.wait(0.1)
            self.server.stopping.wait(0.5)
        else:
            self.server.stopping.wait((index * 37 % 25) * 0.0125)
        ip = "10.%d.%d.%d" % (round_ % 256, index >> 8, index & 255)
        body = json.dumps({"ip": ip, "city": "Request %d" % number}).encode()
        self.send(200, body, [("Content-Type", "application/json")])
        with self.server.lock:
            self.server.sent[path].append(ip)
            self.server.lock.notify_all()

    def do_GET(self):
        path = self.path
        with self.server.lock:
            self.server.requests[path] += 1
            number = self.server.requests[path] - 1
        json_type = [("Content-Type", "application/json")]
        if path == "/echo-headers":
            body = json.dumps({"headers": [[n, v] for n, v in self.headers.items()],
                               "connection": self.connection_number}).encode()
            self.send(200, body, json_type)
        elif path == "/lookup":
            self.send(200, LOOKUP_REPLY, json_type)
        elif path == "/gzip":
            self.send(200, gzip.compress(LOOKUP_REPLY),
                      json_type + [("Content-Encoding", "gzip")])
        elif path == "/deflate":
            self.send(200, zlib.compress(LOOKUP_REPLY),
                      json_type + [("Content-Encoding", "deflate")])
        elif path == "/br":
            self.send(200, self.server.brotli_reply, json_type + [("Content-Encoding", "br")])
        elif path == "/gzip-bomb":
            self.send(200, gzip.compress(b"a" * (2 << 20)), [("Content-Encoding", "gzip")])
        elif path == "/status500":
            self.send(500, LOOKUP_REPLY, json_type)
        elif path == "/status429":
            self.send(429, b"slow down")
        elif path.startswith("/status429-retry/"):
            value = urllib.parse.unquote(path[len("/status429-retry/"):])
            self.send(429, b"slow down", [("Retry-After", value)])
        elif path == "/not-json":
            self.send(200, b"<html><body>Moved</body></html>", [("Content-Type", "text/html")])
        elif path == "/stall":
            while not self.server.stopping.wait(1):
                pass
        elif path.startswith("/size/"):
            self.send(200, b"a" * int(path[len("/size/"):]))
        elif path.startswith("/stream/"):
            size = int(path[len("/stream/"):])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            block = b"a" * BLOCK
            for offset in range(0, size, BLOCK):
                self.wfile.write(block[:min(BLOCK, size - offset)])
        elif path.startswith("/chunked/"):
            size = int(path[len("/chunked/"):])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            block = b"a" * BLOCK
            for offset in range(0, size, BLOCK):
                chunk = block[:min(BLOCK, size - offset)]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
        elif path.startswith("/drip-body/"):
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            self.drip(int(path[len("/drip-body/"):]) / 1000)
        elif path.startswith("/drip-headers/"):
            self.drip(int(path[len("/drip-headers/"):]) / 1000,
                      b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Drip: ")
        elif path == "/short-body":
            self.send_response(200)
            self.send_header("Content-Length", "4096")
            self.end_headers()
            self.wfile.write(LOOKUP_REPLY.ljust(100)[:100])
            self.close_connection = True
        elif path == "/redirect-http":
            self.send(302, b"", [("Location", "http://127.0.0.1:%d/lookup" % PORTS["plain"])])
        elif path == "/redirect-https":
            self.send(302, b"", [("Location", "https://127.0.0.1:%d/lookup" % PORTS["tls"])])
        elif path == "/redirect-loop":
            self.send(302, b"",
                      [("Location", "https://127.0.0.1:%d/redirect-loop" % PORTS["tls"])])
        elif path.startswith("/burst/"):
            self.burst(path, number, int(path[len("/burst/"):]))
        elif path.startswith("/log/"):
            logged = path[len("/log"):]
            with self.server.lock:
                body = json.dumps({"requests": self.server.requests[logged],
                                   "sent": self.server.sent[logged]}).encode()
            self.send(200, body, json_type)
        elif path == "/connections":
            self.send(200, str(self.server.connections).encode())
        elif path == "/client-address":
            self.send(200, self.client_address[0].encode())
        elif path == "/client-address.json":
            self.send(200, json.dumps({"ip": self.client_address[0]}).encode(), json_type)
        else:
            self.send(404, b"not here")


PORTS = {}


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    # Bursts of a thousand connections at once wait in the backlog, not in SYN retries.
    request_queue_size = 1024

    def __init__(self, context=None, address=("127.0.0.1", 0)):
        self.address_family = socket.AF_INET6 if ":" in address[0] else socket.AF_INET
        super().__init__(address, Handler)
        self.context = context
        self.connections = 0
        self.lock = threading.Condition()
        self.stopping = threading.Event()
        self.requests = collections.Counter()
        self.sent = collections.defaultdict(list)
        self.brotli_reply = brotli(LOOKUP_REPLY)

    # The handshake runs in the connection's own thread, so a client that never finishes it
    # holds up nobody else.
    def finish_request(self, request, client_address):
        with self.lock:
            self.connections += 1
            number = self.connections
        if self.context:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except OSError:  # ssl.SSLError included
                return
        handler_class = type("NumberedHandler", (Handler,), {"connection_number": number})
        try:
            handler_class(request, client_address, self)
        except OSError:
            pass


class IPv6Server(Server):
    """Only IPv6: the IPv4 side of the same port is another server's."""

    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        super().server_bind()


def dual_servers(context):
    """Two servers with the same port number, on 127.0.0.1 and on ::1; (None, None) when ::1
    cannot be had."""
    for _ in range(20):
        ipv4 = Server(context)
        try:
            return ipv4, IPv6Server(context, ("::1", ipv4.server_address[1]))
        except OSError:
            ipv4.server_close()
    return None, None


class HandshakeStaller(socketserver.ThreadingMixIn, socketserver.TCPServer):
    """Reads the client hello and then never completes the handshake: silent, or dripping a
    handshake record that never ends."""
    daemon_threads = True

    def __init__(self, stopping, dripping):
        super().__init__(("127.0.0.1", 0), socketserver.BaseRequestHandler)
        self.stopping = stopping
        self.dripping = dripping

    def finish_request(self, request, client_address):
        try:
            request.recv(16 << 10)
            if self.dripping:
                # A handshake record of 16 KiB, of which one byte comes every second.
                request.sendall(b"\x16\x03\x03\x40\x00")
            while not self.stopping.wait(1):
                if self.dripping:
                    request.sendall(b"\x02")
        except OSError:
            pass


def end_with_parent():
    """A test that aborts leaves no server behind: the kernel ends this one with it."""
    PR_SET_PDEATHSIG = 1
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() == 1:
        sys.exit(0)


def raise_file_limit():
    """A burst holds a thousand connections open at once."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard == resource.RLIM_INFINITY or soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def main():
    end_with_parent()
    raise_file_limit()
    directory = sys.argv[1]
    context = server_context(directory, hosts=("localhost",))
    server = Server(context)
    plain = Server()
    dual = [s for s in dual_servers(context) if s]
    stopping = threading.Event()
    silent = HandshakeStaller(stopping, False)
    dripping = HandshakeStaller(stopping, True)
    PORTS["tls"] = server.server_address[1]
    PORTS["plain"] = plain.server_address[1]
    for other in [plain, silent, dripping] + dual:
        threading.Thread(target=other.serve_forever, args=(0.2,), daemon=True).start()
    print(PORTS["tls"], PORTS["plain"], silent.server_address[1], dripping.server_address[1],
          dual[0].server_address[1] if dual else 0, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        for s in [server, plain] + dual:
            s.stopping.set()
        stopping.set()


if __name__ == "__main__":
    main()
