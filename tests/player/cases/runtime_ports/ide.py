#!/usr/bin/env python3
"""An IDE's side of the runtime's two ports, and the hostile peers that meet them beside it, as the
runtime_ports case drives them.

    ide.py <row> <address> <console port> <upload port> <spare port> <folder>

Pushes files to the upload port and asks the console port, as the row says (see the case), and
writes what it saw to <folder>/ide-result.txt as lines "name=value", whole at the end, also when
something failed ("error" says what). The "many" row first holds many idle connections open on
both ports and writes <folder>/ide-flooded.txt, then waits for <folder>/ide-counted.txt before it
goes on.
"""
import json
import os
import select
import socket
import struct
import sys
import threading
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


def closed_now(connection):
    """Whether the server has closed a connection it sends nothing on, without waiting."""
    if not select.select([connection], [], [], 0)[0]:
        return False
    return closed(connection)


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


def pushed_folder(folder):
    """The project's pushed folder: the one folder under debugruntime/."""
    parent = os.path.join(folder, "debugruntime")
    names = os.listdir(parent)
    if len(names) != 1:
        raise RuntimeError("pushed folders: %r" % names)
    return os.path.join(parent, names[0])


def wait_for(predicate, what):
    deadline = time.time() + TIMEOUT
    while not predicate():
        if time.time() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


def linked(address, console_port, upload_port, folder, result):
    # Links put into the pushed folder, to files and a folder outside it.
    push(address, upload_port, [("probe.txt", b"probe")], result, "push")
    pushed = pushed_folder(folder)
    outside = os.path.join(folder, "outside")
    os.makedirs(outside)
    for name in ("victim.txt", "list.json", "hl.txt", "hl2.txt"):
        with open(os.path.join(outside, name), "w") as f:
            f.write("keep\n")
    os.symlink(outside, os.path.join(pushed, "link"))
    os.link(os.path.join(outside, "hl.txt"), os.path.join(pushed, "hl.txt"))
    os.link(os.path.join(outside, "hl2.txt"), os.path.join(pushed, "hl2.txt"))
    # The file-info list's place taken by a link (whole, whenever its rewrite comes).
    os.symlink(os.path.join(outside, "list.json"), os.path.join(pushed, "list-link"))
    os.rename(os.path.join(pushed, "list-link"), os.path.join(pushed, "fileinfo_debug.json"))

    upload = socket.create_connection((address, upload_port), timeout=TIMEOUT)
    upload.sendall(packet("link/x.txt", b"through the link") + packet("link/victim.txt", b"replaced") +
                   packet("hl.txt", b"appended\n", index=2) + packet("hl2.txt", b"replaced\n", time_value=5) +
                   packet("barrier.txt", b""))
    for _ in range(4):  # an appended packet has no result of its own
        name, value, error = result_of(upload)
        result["push.%s" % name] = "%d/%d" % (value, error)
    upload.close()
    console = Console(address, console_port)
    result["remove"] = console.ask({"cmd": "remove", "files": ["link/victim.txt"]})
    list_path = os.path.join(pushed, "fileinfo_debug.json")
    wait_for(lambda: not os.path.islink(list_path), "the file-info list's rewrite")
    with open(list_path) as f:
        result["list"] = f.read()
    for name in ("victim.txt", "list.json", "hl.txt", "hl2.txt"):
        with open(os.path.join(outside, name)) as f:
            result["outside." + name] = f.read()
    result["outside.x.txt"] = os.path.exists(os.path.join(outside, "x.txt"))
    for name in ("hl.txt", "hl2.txt"):
        with open(os.path.join(pushed, name)) as f:
            result["pushed." + name] = f.read()
        result["links." + name] = "%d/%d" % (os.stat(os.path.join(pushed, name)).st_nlink,
                                             os.stat(os.path.join(outside, name)).st_nlink)


def trickle(address, console_port, upload_port, result):
    # Every place of both ports taken by a client that trickles a packet's header or a line, a
    # byte a second: none would be whole in less than minutes.
    tricklers = ([socket.create_connection((address, upload_port), timeout=TIMEOUT) for _ in range(8)] +
                 [socket.create_connection((address, console_port), timeout=TIMEOUT) for _ in range(16)])
    for i, connection in enumerate(tricklers):
        connection.sendall(b"RuntimeSend:\x01\x00\xff\x00" if i < 8 else b"sendrequ")

    # The IDE meanwhile, which waits for a place.
    def ide():
        try:
            push(address, upload_port, [("after-trickle.txt", b"served")], result, "push")
            result["version"] = Console(address, console_port).ask({"cmd": "getversion"})
        except Exception as error:  # noqa: BLE001 -- the case reads it
            result["error"] = "the IDE: %s: %s" % (type(error).__name__, error)
    thread = threading.Thread(target=ide)
    thread.start()
    dropped = [False] * len(tricklers)
    sent = 0
    while not all(dropped) and sent < 200:
        time.sleep(1)
        sent += 1
        for i, connection in enumerate(tricklers):
            if dropped[i]:
                continue
            try:
                dropped[i] = closed_now(connection)
                if not dropped[i]:
                    connection.send(b"x")
            except OSError:
                dropped[i] = True
    thread.join()
    result["trickle.dropped"] = "%d/%d" % (sum(dropped[:8]), sum(dropped[8:]))
    for connection in tricklers:
        connection.close()


def large(address, console_port, upload_port, folder, result):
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

    # A console line past its limit ends its connection; the next client is served.
    long_line = socket.create_connection((address, console_port), timeout=TIMEOUT)
    try:
        long_line.sendall(b"sendrequest " + b"x" * ((1 << 20) + 16))
    except OSError:
        pass  # closed while it still sent
    result["line.closed"] = closed(long_line)
    long_line.close()
    console = Console(address, console_port)
    result["version"] = console.ask({"cmd": "getversion"})

    # The pushed folder's bound (8 MiB here) holds whatever the connections: 6 MiB of zeros,
    # compressed to a few kilobytes, pushed on one, and as much again on the next.
    zeros = zlib.compress(b"\0" * (6 << 20))
    for name in ("zeros-a.bin", "zeros-b.bin"):
        upload = socket.create_connection((address, upload_port), timeout=TIMEOUT)
        upload.sendall(packet(name, zeros, compressed=True, decoded=6 << 20))
        result["push." + name] = "%d/%d" % result_of(upload)[1:]
        if name == "zeros-b.bin":
            result[name + ".closed"] = closed(upload)
        upload.close()
    # Room that a removal frees is taken again.
    result["remove"] = console.ask({"cmd": "remove", "files": ["zeros-a.bin"]})
    upload = socket.create_connection((address, upload_port), timeout=TIMEOUT)
    upload.sendall(packet("zeros-b.bin", zeros, compressed=True, decoded=6 << 20))
    result["again.zeros-b.bin"] = "%d/%d" % result_of(upload)[1:]
    upload.close()
    total = 0
    for root, _, names in os.walk(pushed_folder(folder)):
        total += sum(os.lstat(os.path.join(root, name)).st_size for name in names
                     if name != "fileinfo_debug.json")
    result["folder.bytes"] = total


def session(row, address, console_port, upload_port, spare_port, folder, result):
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
    elif row == "held":
        push(address, upload_port, [("held.txt", b"served")], result, "push")
        result["version"] = Console(address, console_port).ask({"cmd": "getversion"})
    elif row == "linked":
        linked(address, console_port, upload_port, folder, result)
    elif row == "many":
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
    elif row == "trickle":
        trickle(address, console_port, upload_port, result)
    elif row == "large":
        large(address, console_port, upload_port, folder, result)


def main():
    row, address, console_port, upload_port, spare_port, folder = sys.argv[1:7]
    result = {}
    try:
        session(row, address, int(console_port), int(upload_port), int(spare_port), folder, result)
    except Exception as error:  # the case reads what went wrong from the result
        result["error"] = "%s: %s" % (type(error).__name__, error)
    text = "".join("%s=%s\n" % (name, str(value).replace("\n", "\\n")) for name, value in result.items())
    path = os.path.join(folder, "ide-result.txt")
    with open(path + ".part", "w") as f:
        f.write(text)
    os.rename(path + ".part", path)


if __name__ == "__main__":
    main()
