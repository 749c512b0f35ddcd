#!/usr/bin/python3
"""Postal-code web service for the tests, on 127.0.0.1 and a free port.

    cep_server.py FOLDER [--cert CERT --key KEY]

GET /ws/<code>/json/ answers with the bytes of FOLDER/<code>.json when that file exists
(status 200, whatever it holds), else with {"erro": true} as the public service does.
GET /mudo/... never answers (the connection stays open). GET /falha/... answers 500.
With --cert and --key it speaks TLS. Prints "READY <port>" when listening.
"""
import argparse
import os
import re
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    folder = "."

    def log_message(self, *args):
        pass

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/mudo/"):
            threading.Event().wait()  # never answers
            return
        if self.path.startswith("/falha/"):
            self.reply(500, b'{"message": "falha interna"}')
            return
        m = re.match(r"^/ws/([0-9]+)/json/?$", self.path)
        if not m:
            self.reply(400, b'{"erro": "formato"}')
            return
        name = os.path.join(self.folder, m.group(1) + ".json")
        if os.path.isfile(name):
            with open(name, "rb") as f:
                self.reply(200, f.read())
        else:
            self.reply(200, b'{"erro": true}')


def main():
    p = argparse.ArgumentParser()
    p.add_argument("folder")
    p.add_argument("--cert")
    p.add_argument("--key")
    a = p.parse_args()
    Handler.folder = a.folder
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("READY %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
