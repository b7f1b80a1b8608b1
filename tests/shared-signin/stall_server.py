#!/usr/bin/python3
"""A one-purpose HTTPS server for the sign-in client's deadline tests: it answers every request
on 127.0.0.1:443 (app.velmo.ir inside tests/testenv, with testenv's certificate) late, or with a
head and then a body that never comes.

    stall_server.py --head-delay S [--status N] [--stall-body] [--no-head]

Prints "ready" on standard output once it listens; runs until killed.
"""

import argparse
import os
import socket
import ssl
import sys
import threading
import time


def serve(conn, args):
    try:
        conn.settimeout(60)
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        head, _, rest = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        while len(rest) < length:
            chunk = conn.recv(65536)
            if not chunk:
                return
            rest += chunk
        if args.no_head:
            time.sleep(3600)
            return
        time.sleep(args.head_delay)
        body = b'{"ticket":"T-0123456789abcdef","token":"a","refreshToken":"r"}'
        if args.stall_body:
            conn.sendall(b"HTTP/1.1 %d X\r\nContent-Type: application/json\r\n"
                         b"Content-Length: %d\r\n\r\n" % (args.status, len(body)) + body[:5])
            time.sleep(3600)
            return
        conn.sendall(b"HTTP/1.1 %d X\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                     b"Connection: close\r\n\r\n" % (args.status, len(body)) + body)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--head-delay", type=float, default=0)
    ap.add_argument("--status", type=int, default=200)
    ap.add_argument("--stall-body", action="store_true")
    ap.add_argument("--no-head", action="store_true")
    args = ap.parse_args()

    pki = os.path.join(os.environ["VELMO_TESTENV_RUN"], "pki")
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(pki, "server.crt"), os.path.join(pki, "server.key"))
    ctx.set_alpn_protocols(["http/1.1"])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 443))
    listener.listen(16)
    print("ready", flush=True)
    while True:
        raw, _ = listener.accept()

        def handshake_and_serve(raw=raw):
            try:
                conn = ctx.wrap_socket(raw, server_side=True)
            except (ssl.SSLError, OSError):
                raw.close()
                return
            serve(conn, args)

        threading.Thread(target=handshake_and_serve, daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
