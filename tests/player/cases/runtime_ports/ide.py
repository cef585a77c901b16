#!/usr/bin/env python3
"""An IDE's side of the runtime's two ports, as the runtime_ports case drives it.

    ide.py <row> <address> <console port> <upload port> <folder>

Pushes files to the upload port and asks the console port, as the row says (see the case), and
writes what it saw to <folder>/ide-result.txt as lines "name=value", whole at the end, also when
something failed ("error" says what). The "idle" row first holds many idle connections open on
both ports and writes <folder>/ide-flooded.txt, then waits for <folder>/ide-counted.txt before it
goes on.
"""
import json
import os
import socket
import struct
import sys
import time
import zlib

TIMEOUT = 120


def varint(value):
    value &= (1 << 64) - 1
    out = b""
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out += bytes([byte | 0x80])
        else:
            return out + bytes([byte])


def field(number, value):
    if isinstance(value, bytes):
        return varint(number << 3 | 2) + varint(len(value)) + value
    return varint(number << 3) + varint(value)


def packet(name, content, index=1, declared=None, compressed=False, decoded=0, time_value=0):
    """One request packet: the marker, protocol 1, the header's length and the header, then the
    content. `declared` is the content length the header states when not the content's own."""
    header = (field(1, name.encode("utf-8")) + field(2, index) + field(3, 1) +
              field(4, len(content) if declared is None else declared) + field(5, 1 if compressed else 0) +
              field(6, time_value))
    if compressed:
        header += field(9, decoded)
    return b"RuntimeSend:" + struct.pack("<HH", 1, len(header)) + header + content


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise RuntimeError("the upload port closed the connection")
        data += chunk
    return data


def result_of(connection):
    """The next result: (file name, result, error number)."""
    head = read_exactly(connection, 16)
    if head[:12] != b"RuntimeSend:":
        raise RuntimeError("a result without its marker")
    message = read_exactly(connection, struct.unpack("<H", head[14:16])[0])
    values, at = {}, 0
    while at < len(message):
        key, at = decode_varint(message, at)
        if key & 7 == 2:
            length, at = decode_varint(message, at)
            values[key >> 3] = message[at:at + length].decode("utf-8")
            at += length
        else:
            value, at = decode_varint(message, at)
            values[key >> 3] = value - (1 << 64) if value >= 1 << 63 else value
    return values.get(1, ""), values.get(2, 0), values.get(3, 0)


def decode_varint(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def closed(connection):
    """Whether the server has closed the connection (nothing more arrives), waiting for it."""
    try:
        return connection.recv(1) == b""
    except ConnectionResetError:
        return True


class Console:
    def __init__(self, address, port):
        self.connection = socket.create_connection((address, port), timeout=TIMEOUT)
        self.buffer = b""

    def ask(self, request):
        line = "sendrequest " + json.dumps(request, separators=(",", ":")) + "\n"
        self.connection.sendall(line.encode("utf-8"))
        while b":" not in self.buffer:
            self.more()
        colon = self.buffer.index(b":")
        if self.buffer[:1] != b"\x01":
            raise RuntimeError("a reply without its frame: %r" % self.buffer[:40])
        length = int(self.buffer[1:colon])
        while len(self.buffer) < colon + 1 + length:
            self.more()
        text = self.buffer[colon + 1:colon + 1 + length].decode("utf-8")
        self.buffer = self.buffer[colon + 1 + length:]
        return text

    def more(self):
        chunk = self.connection.recv(4096)
        if not chunk:
            raise RuntimeError("the console closed the connection")
        self.buffer += chunk


def push(address, port, files, result, prefix):
    """Pushes (name, content) pairs on one connection; each file's result goes to the result."""
    upload = socket.create_connection((address, port), timeout=TIMEOUT)
    for name, content in files:
        upload.sendall(packet(name, content, time_value=1234))
    for _ in files:
        name, value, error = result_of(upload)
        result["%s.%s" % (prefix, name)] = "%d/%d" % (value, error)
    upload.close()


def session(row, address, console_port, upload_port, folder, result):
    if row in ("loopback", "listen"):
        # Files for this project, found by its game once it starts; a main script of its own
        # that no other project may run.
        push(address, upload_port, [("res/pushed.lua", b'return "pushed for A"\n'),
                                    ("src/main.lua", b'local f = io.open("%s", "w") f:write("pushed main") f:close()\n'
                                     % os.path.join(folder, "pushed-main-ran.txt").encode("utf-8"))],
             result, "push")
        console = Console(address, console_port)
        result["ip"] = console.ask({"cmd": "getIP"})
        result["fileinfo"] = console.ask({"cmd": "getfileinfo"})
        result["start"] = console.ask({"cmd": "start-logic", "seq": 1})
        result["remove"] = console.ask({"cmd": "remove", "files": ["res/pushed.lua", "gone.lua"]})
        result["after"] = console.ask({"cmd": "getfileinfo"})
    elif row == "symlink":
        push(address, upload_port, [("link/x.txt", b"through the link"), ("link/victim.txt", b"replaced")],
             result, "push")
        console = Console(address, console_port)
        result["remove"] = console.ask({"cmd": "remove", "files": ["link/victim.txt"]})
    elif row == "idle":
        idle = [socket.create_connection((address, port), timeout=TIMEOUT)
                for port in (console_port, upload_port) for _ in range(200)]
        # A client in the middle of a line, and one in the middle of a packet, beside them.
        slow_console = socket.create_connection((address, console_port), timeout=TIMEOUT)
        slow_console.sendall(b"sendrequest {\"cmd\":")
        slow_upload = socket.create_connection((address, upload_port), timeout=TIMEOUT)
        slow_upload.sendall(packet("slow.txt", b"0123456789")[:20])
        with open(os.path.join(folder, "ide-flooded.txt"), "w") as f:
            f.write("flooded\n")
        counted = os.path.join(folder, "ide-counted.txt")
        while not os.path.exists(counted):
            time.sleep(0.05)
        push(address, upload_port, [("after-flood.txt", b"served")], result, "push")
        result["version"] = Console(address, console_port).ask({"cmd": "getversion"})
        for connection in idle + [slow_console, slow_upload]:
            connection.close()
    elif row == "huge":
        upload = socket.create_connection((address, upload_port), timeout=TIMEOUT)
        upload.sendall(packet("huge.bin", b"only these bytes", declared=1 << 40))
        result["push.huge.bin"] = "%d/%d" % result_of(upload)[1:]
        result["huge.closed"] = closed(upload)
        upload.close()
        stream = zlib.compress(b"\0" * (1 << 20))
        upload = socket.create_connection((address, upload_port), timeout=TIMEOUT)
        upload.sendall(packet("bomb.bin", stream, compressed=True, decoded=1 << 40))
        upload.sendall(packet("small.txt", b"served"))
        for _ in range(2):
            name, value, error = result_of(upload)
            result["push." + name] = "%d/%d" % (value, error)
        upload.close()


def main():
    row, address, console_port, upload_port, folder = sys.argv[1:6]
    result = {}
    try:
        session(row, address, int(console_port), int(upload_port), folder, result)
    except Exception as error:  # the case reads what went wrong from the result
        result["error"] = "%s: %s" % (type(error).__name__, error)
    text = "".join("%s=%s\n" % (name, str(value).replace("\n", " ")) for name, value in result.items())
    path = os.path.join(folder, "ide-result.txt")
    with open(path + ".part", "w") as f:
        f.write(text)
    os.rename(path + ".part", path)


if __name__ == "__main__":
    main()
