#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The lookup service as the whole program reaches it in the tests.

    lookup_double.py DIR HOST PORT

Serves HTTPS on 127.0.0.1:PORT with a certificate for HOST signed by a throw-away CA
(DIR/ca.pem). Every GET, whatever its path, is answered with the bytes of DIR/reply.json after
DIR/delay seconds (each read afresh for every request; no reply file: an empty object, no delay
file: no delay). DIR/log.json is rewritten whenever a request begins or ends:

    {"requests": n, "answered": n, "in_flight": n, "max_in_flight": n, "connections": n,
     "paths": [the path of each request, in order]}

Prints "ready" once it listens. Ends with its parent.
"""

import ctypes
import http.server
import json
import os
import signal
import socketserver
import sys
import threading

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from throwaway_ca import server_context  # noqa: E402


def read(path, default):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return default


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        server.note("begun", self.path)
        try:
            delay = float(read(os.path.join(server.directory, "delay"), b"0") or 0)
            if server.stopping.wait(delay):
                return
            body = read(os.path.join(server.directory, "reply.json"), b"{}")
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            server.note("answered")
        finally:
            server.note("ended")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    request_queue_size = 1024

    def __init__(self, directory, host, port):
        super().__init__(("127.0.0.1", port), Handler)
        self.directory = directory
        self.context = server_context(directory, hosts=[host])
        self.stopping = threading.Event()
        self.lock = threading.Lock()
        self.log = {"requests": 0, "answered": 0, "in_flight": 0, "max_in_flight": 0,
                    "connections": 0, "paths": []}
        self.write_log()

    def note(self, event, path=None):
        with self.lock:
            log = self.log
            if event == "begun":
                log["paths"].append(path)
                log["requests"] += 1
                log["in_flight"] += 1
                log["max_in_flight"] = max(log["max_in_flight"], log["in_flight"])
            elif event == "ended":
                log["in_flight"] -= 1
            else:  # "answered", "connections"
                log[event] += 1
            self.write_log()

    def write_log(self):
        path = os.path.join(self.directory, "log.json")
        with open(path + ".tmp", "w") as f:
            json.dump(self.log, f)
        os.replace(path + ".tmp", path)

    def finish_request(self, request, client_address):
        self.note("connections")
        try:
            request = self.context.wrap_socket(request, server_side=True)
            Handler(request, client_address, self)
        except OSError:  # ssl.SSLError included; a client that went away
            pass


def end_with_parent():
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() == 1:
        sys.exit(0)


def main():
    end_with_parent()
    directory, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    server = Server(directory, host, port)
    print("ready", flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.stopping.set()


if __name__ == "__main__":
    main()
