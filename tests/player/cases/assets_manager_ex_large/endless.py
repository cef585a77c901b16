#!/usr/bin/env python3
"""A server of manifests on a free port of 127.0.0.1 whose one asset never ends.

    endless.py <port file>

Serves /project.manifest (version 2, one asset "endless" at /endless.bin) and, for any other path,
zeros without an announced length for as long as the client reads (a gigabyte at most). Writes
its port to the port file once it listens.
"""
import http.server
import json
import os
import socketserver
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # the body ends with the connection: no length to refuse it by

    def do_GET(self):
        base = "http://127.0.0.1:%d/" % self.server.server_address[1]
        if self.path == "/project.manifest":
            body = json.dumps({"version": "2", "packageUrl": base, "remoteManifestUrl": base + "project.manifest",
                               "assets": {"endless": {"path": "endless.bin"}}}).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        self.send_response(200)
        self.end_headers()
        zeros = b"\0" * (1 << 20)
        try:
            for _ in range(1024):
                self.wfile.write(zeros)
        except OSError:
            pass  # the client stopped reading

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    with open(sys.argv[1] + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(sys.argv[1] + ".part", sys.argv[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
