#!/usr/bin/env python3
"""Other processes of the user on the player's copy-data socket, as the copy_data_peers case
drives them: a sender that must be served beside each kind of hostile peer.

    peers.py <socket path> <folder>

Writes what it saw to <folder>/peers-result.txt as lines "name=value", whole at the end, also
when something failed ("error" says what).
"""
import os
import socket
import struct
import sys
import time

TIMEOUT = 60
BOUND = 1 << 20  # the most a message may hold


def message(kind, data):
    return struct.pack("<II", kind, len(data)) + data


def connect(path):
    """A connection, once the player's backlog of connections not yet taken has room for it."""
    deadline = time.time() + TIMEOUT
    while True:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.settimeout(TIMEOUT)
        try:
            client.connect(path)
            return client
        except BlockingIOError:
            client.close()
            if time.time() > deadline:
                raise
            time.sleep(0.01)


def served(path, text):
    """Sends one line on a connection of its own; whether the player answered it as handled."""
    client = connect(path)
    client.sendall(message(1, text))
    answer = client.recv(1)
    client.close()
    return answer == b"\x01"


def closed(client):
    try:
        return client.recv(1) == b""
    except ConnectionResetError:
        return True


def trickle(path, result):
    # Senders that trickle a message a byte at a time, begun and never finished while the others
    # are served.
    tricklers = [connect(path) for _ in range(8)]
    for client in tricklers:
        client.sendall(struct.pack("<II", 1, 64))
    for i in range(3):
        for client in tricklers:
            client.sendall(b"t")
        result["trickle.served.%d" % i] = served(path, b"beside the tricklers %d" % i)
        time.sleep(0.5)
    for client in tricklers:
        client.close()


def many(path, result):
    idle = [connect(path) for _ in range(200)]
    half = connect(path)
    half.sendall(message(1, b"never finished")[:12])
    result["many.served"] = served(path, b"beside the idle senders")
    for client in idle + [half]:
        client.close()


def large(path, result):
    result["large.at-bound"] = served(path, b"a" * (BOUND - 12) + b"at the bound")
    client = connect(path)
    try:
        client.sendall(message(1, b"b" * (BOUND + 1)))
    except OSError:
        pass  # closed while it still sent
    result["large.closed"] = closed(client)
    client.close()
    # A header alone that declares 4 GiB: refused by what it declares, before any of it comes.
    client = connect(path)
    client.sendall(struct.pack("<II", 1, 0xFFFFFFFF))
    result["large.declared.closed"] = closed(client)
    client.close()
    result["large.served"] = served(path, b"after the large ones")


def main():
    path, folder = sys.argv[1:3]
    result = {}
    try:
        for peer in (trickle, many, large):
            peer(path, result)
    except Exception as error:  # the case reads what went wrong from the result
        result["error"] = "%s: %s" % (type(error).__name__, error)
    text = "".join("%s=%s\n" % (name, value) for name, value in result.items())
    out = os.path.join(folder, "peers-result.txt")
    with open(out + ".part", "w") as f:
        f.write(text)
    os.rename(out + ".part", out)


if __name__ == "__main__":
    main()
