#!/usr/bin/python3
"""A small HTTPS file server for the updater tests.

Serves the files below --root. The first part of a path may choose a behaviour:
  /trickle/...     the body comes slowly (64 bytes every 50 ms)
  /hang/...        the request is never answered
  /redir-http/...  GET is redirected to the same path over plain http
Every request is reported on stdout as a JSON line; the server ends when stdin closes.
"""
import argparse
import base64
import functools
import http.server
import json
import os
import ssl
import sys
import threading
import time

MODES = ("trickle", "hang", "redir-http")


def report(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def split_mode(self):
        parts = self.path.split("/", 2)
        if len(parts) > 2 and parts[1] in MODES:
            return parts[1], "/" + parts[2]
        return "", self.path

    def authorised(self):
        want = self.server.login
        if want is None:
            return True
        got = self.headers.get("Authorization", "")
        if got == "Basic " + base64.b64encode(want.encode()).decode():
            return True
        self.send_response(401)
        self.send_header("WWW-Authenticate", 'Basic realm="update"')
        self.send_header("Content-Length", "0")
        self.end_headers()
        return False

    def handle_any(self, head):
        mode, rest = self.split_mode()
        report(event="request", method=self.command, path=self.path,
               auth=self.headers.get("Authorization", "") != "")
        if mode == "hang":
            while True:
                time.sleep(1)
        if not self.authorised():
            return
        if mode == "redir-http" and not head:
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d%s" % (self.server.server_port, rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.path = rest
        if head or mode != "trickle":
            if head:
                super().do_HEAD()
            else:
                super().do_GET()
            return
        f = self.send_head()
        if f:
            try:
                while True:
                    block = f.read(64)
                    if not block:
                        break
                    self.wfile.write(block)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
            finally:
                f.close()

    def do_GET(self):
        self.handle_any(False)

    def do_HEAD(self):
        self.handle_any(True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--user")
    p.add_argument("--password", default="")
    a = p.parse_args()

    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", a.port), functools.partial(Handler, directory=a.root))
    server.daemon_threads = True
    server.login = None if a.user is None else a.user + ":" + a.password
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    report(event="ready")
    server.serve_forever()


if __name__ == "__main__":
    main()
