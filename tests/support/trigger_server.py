#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 that takes trigger batches for the tests.

Usage: trigger_server.py PORT PORT_FILE RECORD_FILE MODE_FILE
PORT 0 lets the system choose; the port is written to PORT_FILE once listening.
Every POST is recorded as one JSON line in RECORD_FILE: the arrival on the
monotonic clock, the status answered and the body. MODE_FILE holds "ok"
(answer 200), "fail" (answer 500) or "slow" (answer only after 10 seconds).
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

port, port_file, record_file, mode_file = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
record_lock = threading.Lock()


def mode():
    try:
        with open(mode_file) as f:
            return f.read().strip() or "ok"
    except OSError:
        return "ok"


def record(status, body, path):
    line = json.dumps({"at": time.monotonic(), "status": status, "path": path, "body": body.decode("utf-8", "replace")})
    with record_lock, open(record_file, "a") as f:
        f.write(line + "\n")


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        current = mode()
        if current == "slow":
            time.sleep(10)
            record(-1, body, self.path)  # the client gave up long ago
            return
        status = 500 if current == "fail" else 200
        record(status, body, self.path)
        try:
            self.send_response(status)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
        except OSError:
            pass

    def log_message(self, *args):
        pass


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", port), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
