#!/usr/bin/env python3
"""Time and peak memory of a large binary web-socket message in the player.

    bench/websocket_message.py <simulator> [megabytes ...]     (default: 1 30)

For each size a fresh player runs a script that opens a tv.WebSocket to a local peer
(tests/player/cases/network_peers/peer.py), which sends one binary message of that size; the
script reports how long the message took from the open event to its handler (receiving it and
making the byte table the handler gets), the longest frame meanwhile (what it cost the main
thread) and the process's peak resident memory before and after (VmHWM). Run it under a display (xvfb-run) and on a build without sanitizers for numbers
that mean something.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "..", "tests", "player", "cases", "network_peers", "peer.py")

SCRIPT = r"""
local socket = require "socket"
local function peak()
  local f = io.open("/proc/self/status")
  local text = f:read("*a")
  f:close()
  return tonumber(text:match("VmHWM:%s*(%d+)")) / 1024
end
local before = peak()
-- The longest frame: what the message cost the main thread.
local lastFrame, longest = socket.gettime(), 0
tv.Director:getInstance():getScheduler():scheduleScriptFunc(function()
  local now = socket.gettime()
  longest = math.max(longest, now - lastFrame)
  lastFrame = now
end, 0, false)
local opened
local ws = tv.WebSocket:create("ws://127.0.0.1:PORT/ws?bytes=BYTES")
ws:registerScriptHandler(function() opened = socket.gettime() end, 0)
ws:registerScriptHandler(function(bytes)
  local now = socket.gettime()
  local took = now - opened
  local frame = math.max(longest, now - lastFrame)
  release_print(string.format("BENCH %d bytes: %.3f s from open to handler, longest frame %.3f s, peak memory %.0f MB before, %.0f MB after",
                              #bytes, took, frame, before, peak()))
  tv.Director:getInstance():endToLua()
end, 1)
ws:registerScriptHandler(function(message)
  release_print("BENCH failed: " .. tostring(message))
  tv.Director:getInstance():endToLua()
end, 3)
"""


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    simulator = sys.argv[1]
    sizes = [float(v) for v in sys.argv[2:]] or [1, 30]
    with tempfile.TemporaryDirectory(prefix="ws-bench-") as scratch:
        port_file = os.path.join(scratch, "peer.port")
        peer = subprocess.Popen([sys.executable, PEER, port_file])
        try:
            while not os.path.exists(port_file):
                time.sleep(0.05)
            port = int(open(port_file).read())
            for megabytes in sizes:
                project = os.path.join(scratch, "project")
                shutil.rmtree(project, ignore_errors=True)
                os.makedirs(os.path.join(project, "src"))
                with open(os.path.join(project, "config.json"), "w") as f:
                    f.write('{"init_cfg": {"width": 320, "height": 240, "entry": "src/main.lua"}}')
                with open(os.path.join(project, "src", "main.lua"), "w") as f:
                    f.write(SCRIPT.replace("PORT", str(port)).replace("BYTES", str(int(megabytes * 1024 * 1024))))
                run = subprocess.run([simulator, "-workdir", project], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, timeout=600)
                lines = [l for l in run.stdout.decode("utf-8", "replace").splitlines() if "BENCH" in l]
                print("%g MB: %s" % (megabytes, lines[-1].split("BENCH ", 1)[1] if lines else "no result"))
        finally:
            peer.terminate()
            peer.wait()


if __name__ == "__main__":
    main()
