#!/usr/bin/env python3
"""Measures a frame's cost in the simulator beside LOVE 11.4 on the same scenes, in one run.

    bench/frame_cost.py SIMULATOR [--rounds N] [--quick]

SIMULATOR is a simulator executable from a build without sanitizers (for example
build-bench/shell/main/simulator). LOVE comes from Debian's package `love`, which the script
installs with apt-get when it is missing (the test suite does not need it).

Each scene exists twice, as a simulator project and as a LOVE game, with the same window size
(960 x 640), the same 32 x 32 pictures and the same frame counts. Both run unthrottled (the
simulator at the shortest frame interval it takes, a thousandth of a second; LOVE with vsync off
and a loop without its sleep), except the idle row, where both keep 60 frames per second. A run
of an unthrottled scene that goes at the display's rate while its threads, all together, neither
use nor wait for two thirds of a core was held back by something: the script stops there with an
error, for its figures would compare a capped program with a free one. A program that goes at
that rate because drawing takes all it gets (its work may be in threads other than the main one,
and a loaded machine makes it wait for a core) is slow, not capped, and is measured. The two programs alternate, round after round, so the
machine's load falls on both alike; each figure is the median of the rounds.

A scene prints a mark on stderr after its warm-up frames and another after the measured frames;
at each mark the script reads the process's CPU time (all threads, and the main thread alone)
and resident memory from /proc, and the time between the marks gives the frames per second.
Start-up is the time from starting the program to the first update after the first frame was
drawn.

Exits 1 when a row misses its goal, or a scene's peak resident memory is above LOVE's. Under a software GL (Mesa under Xvfb) drawing is CPU time,
which is what makes the two comparable on any machine; the figures are noisy on a loaded one.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 960, 640
# The shortest frame interval the simulator takes: it refuses a shorter one (0 included) and keeps
# its 60 frames a second.
SHORTEST_INTERVAL = 0.001
DISPLAY_RATE = 60
TICK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def png(path, rgba):
    """A 32 x 32 picture of one colour."""
    raw = b"".join(b"\0" + bytes(rgba) * 32 for _ in range(32))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------------------------------------
# Scenes. Each is a few lines of Lua for either program around what the two share: how many
# sprites, how many textures, whether a label shows, and the frames to warm up and to measure.

SIM_SCENE = r"""
local SPRITES, TEXTURES, LABEL, WARM, FRAMES, FPS = %(sprites)d, %(textures)d, %(label)s, %(warm)d, %(frames)d, %(fps)d
local director = tv.Director:getInstance()
director:setAnimationInterval(FPS > 0 and 1 / FPS or %(shortest)g)
local scene = tv.Scene:create()
local images = {"res/a.png", "res/b.png"}
local sprites, xs, ys = {}, {}, {}
for i = 1, SPRITES do
  local sprite = tv.Sprite:create(images[(i - 1) %% TEXTURES + 1])
  xs[i], ys[i] = (i * 37) %% %(width)d, (i * 17) %% %(height)d
  sprite:setPosition(xs[i], ys[i])
  scene:addChild(sprite)
  sprites[i] = sprite
end
if LABEL then
  local sprite = tv.Sprite:create("res/a.png")
  sprite:setPosition(480, 200)
  scene:addChild(sprite)
  local label = tv.Label:createWithSystemFont("Hello", "Arial", 32)
  label:setPosition(480, 400)
  scene:addChild(label)
end
local frame = 0
scene:scheduleUpdateWithPriorityLua(function(dt)
  frame = frame + 1
  for i = 1, SPRITES do
    local x = xs[i] + 1
    if x > %(width)d then x = 0 end
    xs[i] = x
    sprites[i]:setPosition(x, ys[i])
  end
  if frame == 2 then io.stderr:write("BENCH first\n") io.stderr:flush() end
  if frame == WARM then io.stderr:write("BENCH start\n") io.stderr:flush() end
  if frame == WARM + FRAMES then io.stderr:write("BENCH end\n") io.stderr:flush() end
end, 0)
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
"""

LOVE_CONF = r"""
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = %(width)d, %(height)d, 0
  t.window.title = "bench"
end
"""

LOVE_SCENE = r"""
local SPRITES, TEXTURES, LABEL, WARM, FRAMES, FPS = %(sprites)d, %(textures)d, %(label)s, %(warm)d, %(frames)d, %(fps)d
local images, sprites, frame = {}, {}, 0

function love.load()
  images[1], images[2] = love.graphics.newImage("a.png"), love.graphics.newImage("b.png")
  for i = 1, SPRITES do
    sprites[i] = {x = (i * 37) %% %(width)d, y = (i * 17) %% %(height)d, image = images[(i - 1) %% TEXTURES + 1]}
  end
end

function love.update(dt)
  frame = frame + 1
  for i = 1, SPRITES do
    local sprite = sprites[i]
    local x = sprite.x + 1
    if x > %(width)d then x = 0 end
    sprite.x = x
  end
  if frame == 2 then io.stderr:write("BENCH first\n") io.stderr:flush() end
  if frame == WARM then io.stderr:write("BENCH start\n") io.stderr:flush() end
  if frame == WARM + FRAMES then io.stderr:write("BENCH end\n") io.stderr:flush() end
end

function love.draw()
  -- Centred on the position, as the simulator's sprites are.
  for i = 1, SPRITES do
    local sprite = sprites[i]
    love.graphics.draw(sprite.image, sprite.x, %(height)d - sprite.y, 0, 1, 1, 16, 16)
  end
  if LABEL then
    love.graphics.draw(images[1], 480, 440, 0, 1, 1, 16, 16)
    love.graphics.print("Hello", 480, 240)
  end
end

-- The usual loop without its sleep; at a frame rate it waits for the next frame's time instead.
function love.run()
  love.load()
  love.timer.step()
  local next = love.timer.getTime()
  return function()
    love.event.pump()
    for name, a, b, c, d, e, f in love.event.poll() do
      if name == "quit" then return 0 end
      love.handlers[name](a, b, c, d, e, f)
    end
    love.update(love.timer.step())
    love.graphics.origin()
    love.graphics.clear(0, 0, 0)
    love.draw()
    love.graphics.present()
    if FPS > 0 then
      next = next + 1 / FPS
      local wait = next - love.timer.getTime()
      if wait > 0 then love.timer.sleep(wait) else next = love.timer.getTime() end
    end
  end
end
"""


def scene_values(scene):
    values = dict(scene)
    values.update(width=WIDTH, height=HEIGHT, label="true" if scene["label"] else "false",
                  shortest=SHORTEST_INTERVAL)
    return values


def make_projects(root, scene):
    """(simulator project, LOVE game) folders for the scene."""
    values = scene_values(scene)
    sim = os.path.join(root, "sim-" + scene["name"])
    love = os.path.join(root, "love-" + scene["name"])
    os.makedirs(os.path.join(sim, "src"))
    os.makedirs(os.path.join(sim, "res"))
    os.makedirs(love)
    for folder in (os.path.join(sim, "res"), love):
        png(os.path.join(folder, "a.png"), (230, 90, 40, 255))
        png(os.path.join(folder, "b.png"), (40, 140, 230, 255))
    with open(os.path.join(sim, "src", "main.lua"), "w") as f:
        f.write(SIM_SCENE % values)
    with open(os.path.join(sim, "config.json"), "w") as f:
        f.write('{"init_cfg": {"width": %d, "height": %d, "isLandscape": true, '
                '"entry": "src/main.lua", "name": "bench"}}' % (WIDTH, HEIGHT))
    with open(os.path.join(love, "conf.lua"), "w") as f:
        f.write(LOVE_CONF % values)
    with open(os.path.join(love, "main.lua"), "w") as f:
        f.write(LOVE_SCENE % values)
    return sim, love


# ---------------------------------------------------------------------------------------------
# Running one program on one scene

def cpu_seconds(path):
    """utime + stime of a /proc stat file."""
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def run_queue_waits(pid):
    """Seconds each live thread of the process has spent ready to run, waiting for a core."""
    waits = {}
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return waits
    for tid in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                waits[tid] = int(f.read().split()[1]) / 1e9
        except (OSError, IndexError, ValueError):
            pass
    return waits


def sample(pid):
    return {"time": time.monotonic(), "cpu": cpu_seconds("/proc/%d/stat" % pid),
            "main": cpu_seconds("/proc/%d/task/%d/stat" % (pid, pid)), "waits": run_queue_waits(pid),
            "rss": status_kb(pid, "VmRSS"), "peak": status_kb(pid, "VmHWM")}


def run_one(command, env, frames, timeout):
    """Figures of one run: CPU per frame (all threads, main thread) in ms, frames per second,
    start-up in s, resident and peak memory in MB, and CPU cores busy."""
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    marks, tail = {}, []
    try:
        deadline = started + timeout
        for raw in process.stderr:
            line = raw.decode("utf-8", "replace").strip()
            tail = (tail + [line])[-20:]
            if line == "BENCH first":
                marks["first"] = time.monotonic() - started
            elif line in ("BENCH start", "BENCH end"):
                marks[line.split()[1]] = sample(process.pid)
                if line == "BENCH end":
                    break
            if time.monotonic() > deadline:
                break
    finally:
        process.kill()  # the scene keeps drawing after its last mark
        process.wait()
        process.stderr.close()
    if "start" not in marks or "end" not in marks:
        sys.exit("%s gave no figures; its last lines:\n%s" % (command[0], "\n".join(tail)))
    start, end = marks["start"], marks["end"]
    wall = end["time"] - start["time"]
    # Waits of the threads that lived at both marks (one that ended took its count along).
    waited = sum(max(0.0, end["waits"][tid] - start["waits"][tid]) for tid in end["waits"] if tid in start["waits"])
    return {"cpu": 1000 * (end["cpu"] - start["cpu"]) / frames,
            "main": 1000 * (end["main"] - start["main"]) / frames,
            "fps": frames / wall, "first": marks.get("first", 0), "rss": end["rss"] / 1024,
            "peak": end["peak"] / 1024, "cores": (end["cpu"] - start["cpu"]) / wall,
            "waiting": waited / wall}


def held_to_display_rate(run):
    """Whether a run went at the display's rate (within a tenth) while its threads, all together,
    used and waited for less than two thirds of a core: they slept between frames, as a loop that
    waits for the next frame's time does. A program whose drawing threads use a core's worth, or
    wait for one on a loaded machine, only happens to go at that rate."""
    demand = run["cores"] + run["waiting"]
    return abs(run["fps"] - DISPLAY_RATE) <= DISPLAY_RATE / 10 and demand < 2 / 3


def environment():
    env = dict(os.environ)
    home = tempfile.mkdtemp(prefix="bench-runtime-")
    os.chmod(home, 0o700)
    env.setdefault("XDG_RUNTIME_DIR", home)
    env["QT_XCB_GL_INTEGRATION"] = "xcb_glx"
    env["ALSOFT_DRIVERS"] = "null"  # no sound card here; both programs open OpenAL Soft
    env["HOME"] = home  # LOVE writes its save folder there
    return env


# ---------------------------------------------------------------------------------------------
# The table

SCENES = [
    # name, sprites, textures, label, warm-up frames, measured frames, frames per second (0: unthrottled)
    dict(name="empty", sprites=0, textures=1, label=False, warm=60, frames=600, fps=0),
    dict(name="sprites1k", sprites=1000, textures=1, label=False, warm=30, frames=300, fps=0),
    dict(name="sprites10k", sprites=10000, textures=1, label=False, warm=10, frames=40, fps=0),
    dict(name="alternating10k", sprites=10000, textures=2, label=False, warm=10, frames=40, fps=0),
    dict(name="startup", sprites=0, textures=1, label=True, warm=30, frames=60, fps=0),
    dict(name="idle", sprites=0, textures=1, label=True, warm=30, frames=180, fps=60),
]

# row title, scene, figure, unit, goal as the highest simulator/LOVE ratio (None: an absolute
# limit on the simulator's figure instead, in the row's unit)
ROWS = [
    ("empty scene", "empty", "cpu", "ms", 1.5, None),
    ("1,000 sprites moved by Lua", "sprites1k", "cpu", "ms", 1.1, None),
    ("10,000 sprites, one texture", "sprites10k", "cpu", "ms", 0.75, None),
    ("10,000 sprites, two textures alternating", "alternating10k", "cpu", "ms", 1.1, None),
    ("start to first frame (label, sprite)", "startup", "first", "s", 1.0, None),
    ("resident memory at rest", "empty", "rss", "MB", 1.1, None),
    ("memory per sprite", "per-sprite", "bytes", "KB", None, 0.75),
    ("idle project at 60 frames a second", "idle", "cores", "cores", 2.0, None),
]


def ensure_love():
    if shutil.which("love"):
        return
    print("installing LOVE (apt-get install love)", flush=True)
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "love"], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("simulator")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--quick", action="store_true", help="a tenth of the measured frames (a smoke run)")
    parser.add_argument("--only", help="comma-separated scene names to run")
    args = parser.parse_args()
    simulator = os.path.abspath(args.simulator)
    if not os.access(simulator, os.X_OK):
        sys.exit("%s is not an executable" % simulator)
    if not os.environ.get("DISPLAY"):
        # Xvfb stands in for a display, as in the test suite.
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", sys.executable] + sys.argv)
    ensure_love()
    env = environment()
    scenes = [s for s in SCENES if not args.only or s["name"] in args.only.split(",")]
    results = {}  # (scene, program) -> list of runs
    with tempfile.TemporaryDirectory(prefix="frame-cost-") as root:
        projects = {}
        for scene in scenes:
            if args.quick:
                scene["frames"] = max(4, scene["frames"] // 10)
            projects[scene["name"]] = make_projects(root, scene)
        for round_ in range(args.rounds):
            for scene in scenes:
                sim, love = projects[scene["name"]]
                commands = {"sim": [simulator, "-workdir", sim], "love": ["love", love]}
                # Who goes first changes each round.
                order = ["sim", "love"] if round_ % 2 == 0 else ["love", "sim"]
                for program in order:
                    run = run_one(commands[program], env, scene["frames"], timeout=300)
                    results.setdefault((scene["name"], program), []).append(run)
                    print("round %d %-15s %-4s cpu %7.2f ms main %7.2f ms fps %7.1f cores %.2f waiting %.2f "
                          "first %.2f s rss %6.1f MB"
                          % (round_ + 1, scene["name"], program, run["cpu"], run["main"], run["fps"],
                             run["cores"], run["waiting"], run["first"], run["rss"]), flush=True)
                    if scene["fps"] == 0 and held_to_display_rate(run):
                        sys.exit("frame_cost.py: %s ran the unthrottled scene '%s' at %.1f frames a second, "
                                 "the display's rate, its threads using %.2f of a core and waiting for one "
                                 "%.2f of the time: something held its frames back (the simulator keeps 60 a "
                                 "second when it refuses a frame interval), so its figures would compare a "
                                 "capped program with a free one"
                                 % ({"sim": "the simulator", "love": "LOVE"}[program], scene["name"], run["fps"],
                                    run["cores"], run["waiting"]))

    def median(scene, program, figure):
        return statistics.median(run[figure] for run in results[(scene, program)])

    print()
    print("%-42s %12s %12s %8s %8s %9s %9s %10s %10s %7s" % (
        "row", "simulator", "LOVE", "ratio", "goal", "sim main", "LOVE main", "sim fps", "LOVE fps", ""))
    missed = False
    for title, scene, figure, unit, goal, limit in ROWS:
        if scene == "per-sprite":
            if not all((s, p) in results for s in ("sprites1k", "sprites10k") for p in ("sim", "love")):
                continue
            per = {p: (median("sprites10k", p, "rss") - median("sprites1k", p, "rss")) * 1024 / 9000
                   for p in ("sim", "love")}
            ok = per["sim"] <= limit
            missed |= not ok
            print("%-42s %9.2f %s %9.2f %s %8.2f %8s %9s %9s %10s %10s %7s" % (
                title, per["sim"], unit, per["love"], unit, per["sim"] / per["love"] if per["love"] else 0,
                "<=%.2f%s" % (limit, unit), "", "", "", "", "ok" if ok else "MISSED"))
            continue
        if (scene, "sim") not in results:
            continue
        sim, love = median(scene, "sim", figure), median(scene, "love", figure)
        ratio = sim / love if love else float("inf")
        ok = ratio <= goal
        missed |= not ok
        extra = ("", "", "", "")
        if figure == "cpu":
            extra = ("%.2f" % median(scene, "sim", "main"), "%.2f" % median(scene, "love", "main"),
                     "%.1f" % median(scene, "sim", "fps"), "%.1f" % median(scene, "love", "fps"))
        print("%-42s %9.2f %-2s %9.2f %-2s %8.2f %8s %9s %9s %10s %10s %7s" % (
            title, sim, unit[:2], love, unit[:2], ratio, "<=%gx" % goal, extra[0], extra[1], extra[2],
            extra[3], "ok" if ok else "MISSED"))
    # The goal of every scene's peak: at most LOVE's.
    peak = [(s, median(s, "sim", "peak"), median(s, "love", "peak")) for s, p in results if p == "sim"]
    print()
    print("peak resident memory (MB, simulator / LOVE, goal: at most LOVE's): " +
          ", ".join("%s %.0f / %.0f %s" % (s, sim, love, "ok" if sim <= love else "MISSED") for s, sim, love in peak))
    missed |= any(sim > love for _, sim, love in peak)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
