#!/usr/bin/python3
"""The local test platform: HTTPS (and plain HTTP) servers on loopback that
stand in for the Velmo platform and for foreign sites, with a control API for
the test harness. Runs inside tests/testenv, which makes the certificates.

    server.py --run-dir RUN [--ready-fd FD] [--listen ADDR:PORT[:tls|:http|:control]]...
"""

import argparse
import http.server
import importlib.util
import os
import socket
import ssl
import sys
import threading
import time

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)

import core  # noqa: E402

DEFAULT_LISTENERS = [
    "127.0.0.1:443:tls", "127.0.0.2:443:tls", "127.0.0.1:8443:tls",
    "127.0.0.1:80:http", "127.0.0.2:80:http", "127.0.0.1:1999:control",
]
HANDSHAKE_TIMEOUT = 10
IDLE_TIMEOUT = 60


class Certs:
    """The server's TLS contexts, chosen per connection by SNI."""

    def __init__(self, platform, pki):
        self.platform = platform
        self.contexts = {}
        for name, files in (("platform", "server"), ("foreign", "foreign"), ("rogue", "rogue")):
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(os.path.join(pki, files + ".crt"), os.path.join(pki, files + ".key"))
            ctx.set_alpn_protocols(["http/1.1"])
            self.contexts[name] = ctx
        for ctx in self.contexts.values():
            ctx.sni_callback = self.pick

    def default_for(self, listener):
        return "foreign" if listener.startswith("127.0.0.2:") else "platform"

    def choose(self, server_name, listener):
        if server_name:
            with self.platform.lock:
                forced = self.platform.tls_overrides.get(server_name)
            if forced:
                return forced
            if server_name == "rogue.example" or server_name.endswith(".rogue.example"):
                return "rogue"
            return "platform" if core.is_platform_host(server_name) else "foreign"
        return self.default_for(listener)

    def pick(self, sslobj, server_name, _ctx):
        listener = getattr(sslobj, "velmo_listener", "")
        sslobj.velmo_server_name = server_name
        sslobj.context = self.contexts[self.choose(server_name, listener)]
        return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmoTestPlatform/1"
    sys_version = ""

    def version_string(self):
        return self.server_version

    def setup(self):
        self.request.settimeout(HANDSHAKE_TIMEOUT)
        if self.server.kind == "tls":
            # The handshake runs here, on this connection's thread: a silent
            # client must not stall the others.
            certs = self.server.certs
            ctx = certs.contexts[certs.default_for(self.server.listener)]
            raw = self.request
            try:
                self.request = ctx.wrap_socket(raw, server_side=True, do_handshake_on_connect=False)
                self.request.velmo_listener = self.server.listener
                self.request.do_handshake()
            except (ssl.SSLError, OSError) as e:
                name = getattr(self.request, "velmo_server_name", None)
                self.server.platform.log_tls_error(self.server.listener, name, str(e))
                self.tls_failed = True
                super().setup()
                return
        self.tls_failed = False
        self.request.settimeout(IDLE_TIMEOUT)
        super().setup()

    def handle(self):
        if self.tls_failed:
            return
        try:
            super().handle()
        except (ssl.SSLError, ConnectionError, TimeoutError, socket.timeout):
            pass

    def finish(self):
        try:
            super().finish()
        except (OSError, ValueError):
            pass

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s %s\n" % (time.strftime("%H:%M:%S"), self.server.listener,
                                         fmt % args))

    def dispatch(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = self.read_chunked()
        host_header = self.headers.get("Host") or self.server.listener
        host = host_header.rsplit(":", 1)[0] if not host_header.endswith("]") else host_header
        host = host.lower()
        scheme = "https" if self.server.kind == "tls" else "http"
        req = core.Request(self.command, self.path, self.headers, body, scheme, host,
                           self.server.server_address[1], self.server.listener,
                           self.client_address[0])
        platform = self.server.platform
        if self.server.kind == "control" and not req.path.startswith("/__control/"):
            resp = core.Response.text("control port: only /__control/\n", 404)
        else:
            try:
                resp = platform.handle(req)
            except Exception as e:  # a broken route answers 500, the server lives on
                import traceback
                traceback.print_exc()
                resp = core.Response.text("route failed: %r\n" % e, 500)
        if resp.delay:
            time.sleep(resp.delay)
        if resp.close:
            self.close_connection = True
            return
        self.send_response(resp.status)
        for k, v in resp.headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(resp.body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(resp.body)

    def read_chunked(self):
        out = b""
        while True:
            size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
            if size == 0:
                self.rfile.readline()
                return out
            out += self.rfile.read(size)
            self.rfile.readline()

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_HEAD = dispatch


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, addr, kind, platform, certs):
        self.kind = kind
        self.platform = platform
        self.certs = certs
        self.listener = "%s:%d" % addr
        super().__init__(addr, Handler)


def load_route_modules(platform, routes_dir):
    """Every routes/*.py module defines register(platform)."""
    for name in sorted(os.listdir(routes_dir)):
        if not name.endswith(".py") or name.startswith("_"):
            continue
        module_spec = importlib.util.spec_from_file_location("routes_" + name[:-3],
                                                             os.path.join(routes_dir, name))
        mod = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(mod)
        mod.register(platform)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run-dir", required=True)
    ap.add_argument("--ready-fd", type=int)
    ap.add_argument("--listen", action="append", help="ADDR:PORT:KIND (tls, http, control)")
    args = ap.parse_args()

    platform = core.Platform(args.run_dir, os.path.join(HERE, "scripts"))
    load_route_modules(platform, os.path.join(HERE, "routes"))
    certs = Certs(platform, os.path.join(args.run_dir, "pki"))
    servers = []
    for item in args.listen or DEFAULT_LISTENERS:
        addr, port, kind = item.rsplit(":", 2)
        servers.append(Server((addr, int(port)), kind, platform, certs))
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    sys.stderr.write("test platform listening on %s\n" % ", ".join(s.listener for s in servers))
    sys.stderr.flush()
    if args.ready_fd is not None:
        os.write(args.ready_fd, b"ready\n")
        os.close(args.ready_fd)
    threading.Event().wait()


if __name__ == "__main__":
    main()
