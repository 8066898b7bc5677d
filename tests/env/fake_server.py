#!/usr/bin/python3
"""Fake workspace server of the test sandbox (stdlib only).

Serves the files of a scenario folder over HTTPS and HTTP on IPv4 and IPv6 and
appends every request to a log as one JSON object per line:

  {"ev": "request", "time": 1700000000.123, "scheme": "https", "port": 443,
   "remote": "::1", "method": "GET", "host": "app.tovarel.com", "path": "/",
   "query": "a=1", "requestline": "GET /?a=1 HTTP/1.1",
   "headers": {"user-agent": "...", ...}, "body": ""}

A TLS handshake that fails is logged as {"ev": "error", ...}. Bodies that are
not UTF-8 are logged as "body_base64" instead of "body".

What is served, first match wins:
  1. routes.json in the scenario folder (read on every request, so a test may
     rewrite it while the server runs). Keys are "host/path" or "/path" (the
     path without the query); values:
       {"status": 302, "headers": {"Location": "/next"}, "body": "text",
        "file": "page.html", "delay_ms": 500}
     "headers" may also be a list of [name, value] pairs (several Set-Cookie).
     "file" serves that scenario file as the body, with its content type.
  2. OPTIONS on any path: a permissive CORS preflight answer (204).
  3. POST /report: 204 with CORS headers, so that test pages can report
     results with fetch() or navigator.sendBeacon(); the log keeps the body.
  4. GET/HEAD of a file: _hosts/<host>/<path> if present, else <path>; a
     folder serves its index.html.
  5. 404 otherwise (405 for other methods on a file).
"""

import argparse
import base64
import json
import mimetypes
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CORS_METHODS = "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS"


class RequestLog:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8")
        self._lock = threading.Lock()

    def write(self, entry):
        line = json.dumps(entry, ensure_ascii=False)
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, family, port, tls, root, log):
        self.address_family = family
        self.tls = tls
        self.root = root
        self.log = log
        super().__init__(("::" if family == socket.AF_INET6 else "0.0.0.0", port),
                         Handler, bind_and_activate=False)
        if family == socket.AF_INET6:
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        self.server_bind()
        self.server_activate()

    def server_bind(self):
        # HTTPServer.server_bind would look up the host's FQDN.
        socketserver.TCPServer.server_bind(self)
        self.server_name = "localhost"
        self.server_port = self.server_address[1]

    def get_request(self):
        sock, addr = self.socket.accept()
        if self.tls:
            # The handshake runs in the handler thread, so a stuck client
            # cannot block accept().
            sock = self.tls.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30

    def setup(self):
        self.tls_error = None
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(10)
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError) as error:
                self.tls_error = str(error)
        super().setup()

    def handle(self):
        if self.tls_error is not None:
            self.server.log.write({"ev": "error", "time": time.time(), "scheme": "https",
                                   "port": self.server.server_port,
                                   "remote": self.client_address[0], "error": self.tls_error})
            return
        try:
            super().handle()
        except (ConnectionError, TimeoutError, ssl.SSLError):
            pass

    def log_message(self, format, *args):
        pass

    do_GET = do_HEAD = do_POST = do_PUT = do_PATCH = do_DELETE = do_OPTIONS = \
        lambda self: self.serve()

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def serve(self):
        url = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(url.path) or "/"
        host = (self.headers.get("Host") or "").lower()
        if host.startswith("["):
            host = host[: host.find("]") + 1]
        else:
            host = host.split(":")[0]
        body = self.read_body()
        entry = {
            "ev": "request", "time": time.time(),
            "scheme": "https" if self.server.tls else "http", "port": self.server.server_port,
            "remote": self.client_address[0], "method": self.command, "host": host,
            "path": path, "query": url.query, "requestline": self.requestline,
            "headers": {name.lower(): value for name, value in self.headers.items()},
        }
        try:
            entry["body"] = body.decode("utf-8")
        except UnicodeDecodeError:
            entry["body_base64"] = base64.b64encode(body).decode("ascii")
        self.server.log.write(entry)

        route = self.find_route(host, path)
        if route is not None:
            self.serve_route(route)
        elif self.command == "OPTIONS":
            self.respond(204, self.cors_headers(preflight=True))
        elif self.command == "POST" and path == "/report":
            self.respond(204, self.cors_headers())
        else:
            self.serve_file(host, path)

    def find_route(self, host, path):
        try:
            with open(os.path.join(self.server.root, "routes.json"), encoding="utf-8") as file:
                routes = json.load(file)
        except FileNotFoundError:
            return None
        return routes.get(host + path, routes.get(path))

    def serve_route(self, route):
        if route.get("delay_ms"):
            time.sleep(route["delay_ms"] / 1000)
        headers = route.get("headers", {})
        headers = list(headers.items()) if isinstance(headers, dict) else [tuple(h) for h in headers]
        if "file" in route:
            file = self.scenario_file(route["file"])
            if file is None:
                return self.respond(500, [], b"routes.json names a missing file\n")
            with open(file, "rb") as source:
                body = source.read()
            if not any(name.lower() == "content-type" for name, _ in headers):
                headers.append(("Content-Type", content_type(file)))
        else:
            body = route.get("body", "").encode("utf-8")
        self.respond(route.get("status", 200), headers, body)

    def scenario_file(self, relative):
        root = os.path.realpath(self.server.root)
        file = os.path.realpath(os.path.join(root, relative.lstrip("/")))
        if file != root and not file.startswith(root + os.sep):
            return None
        if os.path.isdir(file):
            file = os.path.join(file, "index.html")
        return file if os.path.isfile(file) else None

    def serve_file(self, host, path):
        file = None
        if host and "/" not in host and not host.startswith("."):
            file = self.scenario_file(os.path.join("_hosts", host) + path)
        file = file or self.scenario_file(path)
        if file is None:
            return self.respond(404, [("Content-Type", "text/plain")], b"not found\n")
        if self.command not in ("GET", "HEAD"):
            return self.respond(405, [("Allow", "GET, HEAD")], b"")
        with open(file, "rb") as source:
            self.respond(200, [("Content-Type", content_type(file))], source.read())

    def cors_headers(self, preflight=False):
        origin = self.headers.get("Origin")
        headers = [("Access-Control-Allow-Origin", origin or "*")]
        if origin:
            headers += [("Access-Control-Allow-Credentials", "true"), ("Vary", "Origin")]
        if preflight:
            headers += [("Access-Control-Allow-Methods", CORS_METHODS),
                        ("Access-Control-Allow-Headers",
                         self.headers.get("Access-Control-Request-Headers") or "*"),
                        ("Access-Control-Max-Age", "0")]
        return headers

    def respond(self, status, headers, body=b""):
        self.send_response(status)
        names = {name.lower() for name, _ in headers}
        for name, value in headers:
            self.send_header(name, value)
        if "cache-control" not in names:
            self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


def content_type(file):
    kind = mimetypes.guess_type(file)[0] or "application/octet-stream"
    if kind.startswith("text/") or kind in ("application/javascript", "application/json"):
        kind += "; charset=utf-8"
    return kind


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="scenario folder")
    parser.add_argument("--log", required=True, help="JSON-lines request log")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--tls-port", type=int, action="append", default=[])
    parser.add_argument("--http-port", type=int, action="append", default=[])
    parser.add_argument("--ready", help="file created once every port listens")
    args = parser.parse_args()

    mimetypes.add_type("text/javascript", ".js")
    mimetypes.add_type("text/javascript", ".mjs")
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(args.cert, args.key)
    tls.set_alpn_protocols(["http/1.1"])
    log = RequestLog(args.log)

    servers = []
    for port, context in [(p, tls) for p in args.tls_port] + [(p, None) for p in args.http_port]:
        for family in (socket.AF_INET, socket.AF_INET6):
            servers.append(Server(family, port, context, args.root, log))
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    if args.ready:
        open(args.ready, "w").close()
    print("listening on", " ".join(f"{s.server_address[0]}:{s.server_port}" for s in servers),
          flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
