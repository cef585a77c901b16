#!/usr/bin/env python3
"""A peer on 127.0.0.1 for the player's network cases: one port serving HTTP and web sockets.

    peer.py <port file>

Writes the port it listens on to the port file, then serves until the port file's folder is
gone (the case's project removed) or ten minutes passed.
  GET /redirect      302 to /ok, with a header of its own
  GET /ok            200 "final body", with headers whose values carry blanks around them
  GET /hop?to=URL    302 to URL
  GET /auth          200 with the Authorization header it received ("none" without one)
  GET /late          answers "2" ten seconds after the request: after a client that waits a
                     second has given up, before one that waits the default half minute has
  GET /version       200 "v2"
  GET /package.zip   200, a zip archive holding news.txt ("fresh news"), an entry "../outside.txt"
                     that would leave the folder it is unpacked into, and levels/1.txt ("level one")
  GET /damaged.zip   200, a zip archive whose first entry (news.txt, "stale news") is whole and
                     whose second (levels/1.txt) fails its check
  GET /slow.zip?seconds=S
                     200, a zip archive of 200 KB (slow.bin, bytes that do not compress) sent in
                     even pieces over S seconds
  GET /stall.zip     200, half of /slow.zip's archive, then nothing more for a minute (or until the
                     client gives up)
  GET /cut.zip?key=K the first request of each key: half of /package.zip's archive under the whole
                     one's Content-Length, then the connection closed; the next ones: all of it
  GET /long.zip      /package.zip's archive with a Content-Length that promises more, then the
                     connection closed
  GET /short.zip     /package.zip's archive under a Content-Length of half its bytes, then the rest
                     all the same
  GET /ws?bytes=N    a web socket that sends one binary message of N bytes (byte i is i % 251)
                     and then waits for the client's close
"""
import base64
import hashlib
import io
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse
import zipfile


def package():
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("news.txt", "fresh news" * 100)
        archive.writestr("../outside.txt", "escaped")
        archive.writestr("levels/1.txt", "level one")
    return data.getvalue()


def damaged_package():
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("news.txt", "stale news")
        archive.writestr("levels/1.txt", "level zero")
    raw = bytearray(data.getvalue())
    second = raw.index(b"levels/1.txt") + len("levels/1.txt")  # its bytes follow its name
    raw[second] ^= 0x55
    return bytes(raw)


def slow_package():
    data = io.BytesIO()
    noise = bytes((i * 7919 + (i >> 8) * 104729) % 251 for i in range(200 * 1024))
    with zipfile.ZipFile(data, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("slow.bin", noise)
    return data.getvalue()


def send_slowly(conn, body, seconds, stop_after=None):
    """Sends the head and then the body in 50 even pieces over `seconds`; with stop_after, only
    that many bytes of it, and then waits a minute for the client to give up."""
    conn.sendall(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body)).encode())
    part = body if stop_after is None else body[:stop_after]
    pieces = 50
    step = (len(part) + pieces - 1) // pieces
    start = time.time()
    try:
        for i in range(pieces):
            conn.sendall(part[i * step:(i + 1) * step])
            time.sleep(max(0.0, start + seconds * (i + 1) / pieces - time.time()))
        if stop_after is not None:
            conn.settimeout(60)
            conn.recv(1)  # returns once the client closed
    except OSError:
        pass


def respond_raw(conn, length, body):
    """A 200 whose Content-Length is the one given, whatever the body sent after it."""
    head = "HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % length
    try:
        conn.sendall(head.encode("latin-1") + body)
    except OSError:
        pass


CUT_KEYS = set()


def read_head(conn):
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        head += chunk
    lines = head.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
    method, target, _ = lines[0].split(" ", 2)
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return method, target, headers


def respond(conn, status, headers, body):
    text = "HTTP/1.1 %s\r\n" % status
    for name, value in headers:
        text += "%s:%s\r\n" % (name, value)
    text += "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body)
    conn.sendall(text.encode("latin-1") + body)


def web_socket(conn, headers, count):
    accept = base64.b64encode(hashlib.sha1((headers["sec-websocket-key"] +
                                            "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
    conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    payload = (bytes(range(251)) * (count // 251 + 1))[:count]
    if count < 126:
        frame = bytes([0x82, count])
    elif count < 65536:
        frame = bytes([0x82, 126]) + count.to_bytes(2, "big")
    else:
        frame = bytes([0x82, 127]) + count.to_bytes(8, "big")
    try:
        conn.sendall(frame + payload)
        while conn.recv(65536):  # until the client closes
            pass
    except OSError:
        pass


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        request = read_head(conn)
        if not request:
            return
        method, target, headers = request
        url = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/redirect":
            respond(conn, "302 Found", [("Location", " /ok"), ("X-Hop", " first")], b"moved")
        elif url.path == "/ok":
            respond(conn, "200 OK", [("X-Final", " yes"), ("X-Padded", "   padded value  \t")], b"final body")
        elif url.path == "/hop":
            respond(conn, "302 Found", [("Location", " " + query["to"][0])], b"moved")
        elif url.path == "/auth":
            respond(conn, "200 OK", [], headers.get("authorization", "none").encode("latin-1"))
        elif url.path == "/version":
            respond(conn, "200 OK", [], b"v2")
        elif url.path == "/package.zip":
            respond(conn, "200 OK", [], package())
        elif url.path == "/damaged.zip":
            respond(conn, "200 OK", [], damaged_package())
        elif url.path == "/slow.zip":
            send_slowly(conn, slow_package(), float(query.get("seconds", ["4"])[0]))
        elif url.path == "/stall.zip":
            body = slow_package()
            send_slowly(conn, body, 0.5, stop_after=len(body) // 2)
        elif url.path == "/late":
            time.sleep(10)
            try:
                respond(conn, "200 OK", [], b"2")
            except OSError:
                pass
        elif url.path == "/cut.zip":
            body = package()
            key = query.get("key", [""])[0]
            first = key not in CUT_KEYS
            CUT_KEYS.add(key)
            respond_raw(conn, len(body), body[:len(body) // 2] if first else body)
        elif url.path == "/long.zip":
            body = package()
            respond_raw(conn, len(body) * 2, body)
        elif url.path == "/short.zip":
            body = package()
            respond_raw(conn, len(body) // 2, body)
        elif url.path == "/ws":
            web_socket(conn, headers, int(query["bytes"][0]))
        else:
            respond(conn, "404 Not Found", [], b"")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port_file = sys.argv[1]
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    folder = os.path.dirname(os.path.abspath(port_file))
    deadline = time.time() + 600
    while os.path.isdir(folder) and time.time() < deadline:
        time.sleep(0.5)
    server.shutdown()


if __name__ == "__main__":
    main()
