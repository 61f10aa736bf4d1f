#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small HTTPS server for the updater's tests.

Usage: feed_server.py DIR

Makes a throw-away CA and a certificate for 127.0.0.1 in DIR (DIR/ca.pem is the CA to trust),
listens on 127.0.0.1 on a free port and prints the port on its first line. GET /NAME answers
200 with the file DIR/feeds/NAME, or 404 when there is none.
"""

import http.server
import os
import sys

# The helper is imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
from throwaway_ca import server_context  # noqa: E402


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    feeds = ""

    def log_message(self, *args):
        pass

    def do_GET(self):
        name = os.path.basename(self.path.split("?", 1)[0])
        path = os.path.join(self.feeds, name)
        if name and os.path.isfile(path):
            with open(path, "rb") as f:
                body = f.read()
            status = 200
        else:
            body = b"not found"
            status = 404
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    directory = sys.argv[1]
    context = server_context(directory, "Throw-away feed CA")
    Handler.feeds = os.path.join(directory, "feeds")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
