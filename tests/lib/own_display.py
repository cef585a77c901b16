#!/usr/bin/env python3
"""A virtual X display of one test's own, so that no other test's window stands under its clicks
and no other test's input reaches its windows.

    own_display.py [--size WxH] [--window-manager] -- <command> [<argument>...]

runs the command with DISPLAY naming a new Xvfb server (24-bit, 1920 x 1080 unless --size says
otherwise), with openbox on it first when --window-manager is given, and ends both (by their
ids) when the command ends; the exit code is the command's. As a module, `Display` does the same
for a `with` block.

The server picks a free display number itself and says which (-displayfd), so servers started at
the same moment never race for one; it does not reset when its last client leaves (a server that
resets refuses the clients that connect meanwhile). Each wait is long: a loaded machine may take
a while to start a server.
"""
import argparse
import ctypes
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

PATIENCE = 180  # seconds for the server, and then the window manager, to come up


def _end_with_parent():
    """In the child before exec: ends it when the process that started it ends."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Display:
    def __init__(self, size="1920x1080", window_manager=False):
        self.size = size
        self.window_manager = window_manager
        self.name = None
        self.processes = []
        self.log = tempfile.TemporaryFile()

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        read_end, write_end = os.pipe()
        try:
            server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24", "-nolisten", "tcp",
                 "-noreset"],
                stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, pass_fds=[write_end],
                preexec_fn=_end_with_parent)
        finally:
            os.close(write_end)
        self.processes.append(server)
        # The number and its newline may come in two writes; the server ends when the second
        # finds the pipe closed, so the reading goes on through the newline.
        text = b""
        deadline = time.monotonic() + PATIENCE
        try:
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    break
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                text += chunk
        finally:
            os.close(read_end)
        if not text.endswith(b"\n") or not text.strip().isdigit():
            raise RuntimeError("Xvfb gave no display number within %ds (read %r):\n%s"
                               % (PATIENCE, text, self._server_log()))
        self.name = ":" + text.strip().decode()
        if self.window_manager:
            env = dict(os.environ, DISPLAY=self.name)
            self.processes.append(subprocess.Popen(
                ["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, preexec_fn=_end_with_parent))
            deadline = time.monotonic() + PATIENCE
            while not self._managed():
                if time.monotonic() > deadline:
                    raise RuntimeError("openbox did not take %s within %ds" % (self.name, PATIENCE))
                time.sleep(0.05)

    def _managed(self):
        run = subprocess.run(["xprop", "-display", self.name, "-root", "_NET_SUPPORTING_WM_CHECK"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return b"window id" in run.stdout

    def _server_log(self):
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
        self.log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--window-manager", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")
    with Display(args.size, args.window_manager) as display:
        child = subprocess.Popen(command, env=dict(os.environ, DISPLAY=display.name))
        # A terminating signal (ctest's timeout) ends the command first, then the display.
        def forward(number, _frame):
            child.send_signal(number)
        for number in (signal.SIGTERM, signal.SIGINT):
            signal.signal(number, forward)
        return child.wait()


if __name__ == "__main__":
    code = main()
    sys.exit(code if code >= 0 else 128 - code)
