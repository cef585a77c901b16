#!/usr/bin/env python3
"""The IDE's side of a remote-debug session with a running player, as the player case drives it.

    ide.py <console port> <script file> <line> <result file>

Listens for the debugger on a port of its own, asks the player's console for "start-logic" with
that port in the debugger configuration, and, once the debugger has connected, sets a line
breakpoint on the script file, lets the script run until it stops there, reads a global, has the
debugger evaluate a call in the game, removes the breakpoint and detaches. Everything it saw goes
to the result file as lines "name=value" (written whole at the end, also when something failed:
"error" says what).
"""
import base64
import json
import pathlib
import re
import socket
import sys
import time

TIMEOUT = 60


class Ide:
    def __init__(self, connection):
        self.connection = connection
        self.buffer = b""
        self.next_id = 1

    def message(self):
        """The next message's XML: a decimal length, NUL, the XML, NUL."""
        while True:
            first = self.buffer.find(b"\0")
            if first >= 0:
                length = int(self.buffer[:first])
                end = first + 1 + length
                if len(self.buffer) > end:
                    xml = self.buffer[first + 1:end].decode("utf-8")
                    self.buffer = self.buffer[end + 1:]
                    return xml
            chunk = self.connection.recv(65536)
            if not chunk:
                raise RuntimeError("the debugger closed the connection")
            self.buffer += chunk

    def send(self, command, data=None):
        transaction = str(self.next_id)
        self.next_id += 1
        line = "%s -i %s" % (command, transaction)
        if data is not None:
            line += " -- " + base64.b64encode(data.encode("utf-8")).decode("ascii")
        self.connection.sendall(line.encode("utf-8") + b"\0")
        return transaction

    def response(self, transaction):
        """The response carrying the transaction id (streams and notifications on the way are
        passed over)."""
        while True:
            xml = self.message()
            if "<response" in xml and re.search(r'transaction_id="%s"' % transaction, xml):
                return xml

    def command(self, command, data=None):
        return self.response(self.send(command, data))


def attribute(xml, tag, name):
    match = re.search(r"<%s\b[^>]*\b%s=\"([^\"]*)\"" % (tag, name), xml)
    return match.group(1) if match else None


def property_value(xml):
    match = re.search(r"<property\b[^>]*>(?:<!\[CDATA\[)?([^<\]]*)", xml)
    return base64.b64decode(match.group(1)).decode("utf-8") if match else None


def console_reply(console):
    """One reply frame of the console: 0x01, the JSON text's length, ":", the JSON text."""
    data = b""
    while True:
        start = data.find(b"\x01")
        colon = data.find(b":", start + 1) if start >= 0 else -1
        if colon > start >= 0:
            length = int(data[start + 1:colon])
            if len(data) >= colon + 1 + length:
                return data[colon + 1:colon + 1 + length].decode("utf-8")
        chunk = console.recv(4096)
        if not chunk:
            raise RuntimeError("the console closed the connection")
        data += chunk


def connect(port):
    deadline = time.time() + TIMEOUT
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.2)


def session(console_port, script, line, result):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(TIMEOUT)
    port = listener.getsockname()[1]

    console = connect(console_port)
    request = {"cmd": "start-logic", "seq": 1, "debugcfg": "'127.0.0.1',%d" % port}
    console.sendall(("sendrequest " + json.dumps(request, separators=(",", ":")) + "\n").encode("utf-8"))

    connection, _ = listener.accept()
    connection.settimeout(TIMEOUT)
    ide = Ide(connection)
    init = ide.message()
    for name in ("language", "protocol_version", "idekey"):
        result["init." + name] = attribute(init, "init", name)

    uri = pathlib.Path(script).resolve().as_uri()
    breakpoint = ide.command("breakpoint_set -t line -f %s -n %d" % (uri, line))
    result["breakpoint"] = attribute(breakpoint, "response", "state")
    breakpoint_id = attribute(breakpoint, "response", "id")

    # "run" lets the start function return; the console replies once start-logic has ended, and
    # the stop answers "run" when the game's code reaches the line.
    running = ide.send("run")
    result["reply"] = console_reply(console)
    stopped = ide.response(running)
    result["stop.status"] = attribute(stopped, "response", "status")
    result["stop.file"] = attribute(stopped, "message", "filename")
    result["stop.line"] = attribute(stopped, "message", "lineno")
    result["ticks"] = property_value(ide.command("eval", "ticks"))
    result["eval"] = attribute(ide.command("eval", "paint(0, 0, 255)"), "response", "success")
    ide.command("breakpoint_remove -d %s" % breakpoint_id)
    result["detach"] = attribute(ide.command("detach"), "response", "status")
    connection.close()
    console.close()


def main():
    console_port, script, line, out = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
    result = {}
    try:
        session(console_port, script, line, result)
    except Exception as error:  # the case reads what went wrong from the result
        result["error"] = "%s: %s" % (type(error).__name__, error)
    text = "".join("%s=%s\n" % (name, str(value).replace("\n", " ")) for name, value in result.items())
    pathlib.Path(out + ".part").write_text(text)
    pathlib.Path(out + ".part").rename(out)


if __name__ == "__main__":
    main()
