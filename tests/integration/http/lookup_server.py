#!/usr/bin/python3
"""A small HTTPS server for the HTTP client's tests and benchmarks.

Makes a throw-away CA and a server certificate for 127.0.0.1 with openssl in DIR
(DIR/ca.pem is the CA the client must trust), listens on 127.0.0.1 on a free port with TLS and
on another without, and prints both ports ("TLS PLAIN") on its first line of output. The path
of a request chooses the answer (the same on both ports):

  /echo-headers    200, JSON: {"headers": [[name, value], ...], "connection": n}
  /lookup          200, a lookup reply object
  /gzip /deflate /br   200, the lookup reply in that Content-Encoding
  /gzip-bomb       200, gzip of a body that decodes to 2 MiB
  /status500       500, a lookup reply object
  /stall           reads the request and never answers
  /size/N          200, N bytes of 'a'
  /redirect-http   302 to http://127.0.0.1:PLAIN/lookup
  /redirect-https  302 to https://127.0.0.1:TLS/lookup
  /connections     200, the number of TCP connections accepted so far
"""

import ctypes
import gzip
import http.server
import json
import os
import signal
import socketserver
import ssl
import subprocess
import sys
import threading
import zlib

LOOKUP_REPLY = json.dumps({
    "ip": "203.0.113.7",
    "city": "Leeds",
    "country": "United Kingdom",
    "organisation": "Example Networks",
}).encode()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_certificates(directory):
    ca_key = os.path.join(directory, "ca.key")
    ca_pem = os.path.join(directory, "ca.pem")
    key = os.path.join(directory, "server.key")
    csr = os.path.join(directory, "server.csr")
    pem = os.path.join(directory, "server.pem")
    extensions = os.path.join(directory, "server.ext")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca_pem, "-days", "2",
            "-subj", "/CN=Throw-away test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(extensions, "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
            "-out", pem, "-days", "2", "-extfile", extensions)
    return pem, key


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

    def do_GET(self):
        path = self.path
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
        elif path == "/stall":
            while not self.server.stopping.wait(1):
                pass
        elif path.startswith("/size/"):
            self.send(200, b"a" * int(path[len("/size/"):]))
        elif path == "/redirect-http":
            self.send(302, b"", [("Location", "http://127.0.0.1:%d/lookup" % PORTS["plain"])])
        elif path == "/redirect-https":
            self.send(302, b"", [("Location", "https://127.0.0.1:%d/lookup" % PORTS["tls"])])
        elif path == "/connections":
            self.send(200, str(self.server.connections).encode())
        else:
            self.send(404, b"not here")


PORTS = {}


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context
        self.connections = 0
        self.lock = threading.Lock()
        self.stopping = threading.Event()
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
            except (ssl.SSLError, OSError):
                return
        handler_class = type("NumberedHandler", (Handler,), {"connection_number": number})
        try:
            handler_class(request, client_address, self)
        except (ssl.SSLError, OSError):
            pass


def end_with_parent():
    """A test that aborts leaves no server behind: the kernel ends this one with it."""
    PR_SET_PDEATHSIG = 1
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() == 1:
        sys.exit(0)


def main():
    end_with_parent()
    directory = sys.argv[1]
    pem, key = make_certificates(directory)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    server = Server(context)
    plain = Server()
    PORTS["tls"] = server.server_address[1]
    PORTS["plain"] = plain.server_address[1]
    threading.Thread(target=plain.serve_forever, args=(0.2,), daemon=True).start()
    print(PORTS["tls"], PORTS["plain"], flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.stopping.set()
        plain.stopping.set()


if __name__ == "__main__":
    main()
