#!/usr/bin/env python3
"""Runs bridge_cost under callgrind and prints each measured path's instructions per call, beside
its floor, and the ratio (or count) against its limit. A member call is read against two floors:
floor.set, a hand-written method that checks its receiver with luaL_checkudata (a type-name
look-up on every call), and floor.tight, one that compares the receiver's metatable with an
upvalue.

    bench/bridge_cost.py BUILD_DIR                # e.g. build-bench (a build without sanitizers)
    bench/bridge_cost.py BUILD_DIR sprite_bench   # the sprite frame beside the bare vertex loop

Instruction counts are stable on a loaded machine, unlike wall time. Exits 1 when a limit is
exceeded, so the script can gate a change by hand; it is not part of the test suite.
"""

import os
import re
import subprocess
import sys
import tempfile


REQUEST = "desc: Trigger: Client Request: "

# The programs that print "measure" lines, and their arguments for it.
PROGRAMS = {"bridge_cost": [], "sprite_bench": ["--instructions"]}


def read_dumps(folder):
    """{region name: instructions} of every dump callgrind wrote into the folder."""
    regions = {}
    for name in os.listdir(folder):
        desc, total = None, None
        with open(os.path.join(folder, name)) as dump:
            for line in dump:
                if line.startswith(REQUEST):
                    desc = line[len(REQUEST):].strip()
                elif line.startswith("summary:"):
                    total = int(line.split()[1])
        if desc is not None and total is not None:
            regions[desc] = total
    return regions


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] not in PROGRAMS):
        sys.exit(__doc__)
    name = argv[2] if len(argv) == 3 else "bridge_cost"
    program = os.path.join(argv[1], "bench", name)
    if not os.path.exists(program):
        sys.exit("%s is missing: configure with -DSIM_BUILD_BENCHMARKS=ON and build it" % program)
    with tempfile.TemporaryDirectory() as folder:
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=%s/cg.out" % folder,
             program] + PROGRAMS[name], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit(run.stderr[-4000:])
        regions = read_dumps(folder)

    def per_call(name, calls, loop):
        cost = regions[name] - (regions[loop] if loop != "-" else 0)
        return cost / calls

    rows = [line.split()[1:] for line in run.stdout.splitlines() if line.startswith("measure ")]
    print("%-16s %14s %-12s %12s %8s %10s" % ("path", "instr/call", "floor", "floor/call", "ratio", "limit"))
    over = False
    for name, calls, floor, loop, limit in rows:
        cost = per_call(name, int(calls), loop)
        if floor == "-":
            line = "%-16s %14.0f %-12s %12s %8s %10s" % (name, cost, "-", "-", "-", limit)
            over |= limit != "-" and cost > float(limit)
        else:
            base = per_call(floor, int(calls), loop)
            line = "%-16s %14.0f %-12s %12.0f %8.2f %10s" % (name, cost, floor, base, cost / base, limit)
            over |= limit != "-" and cost / base > float(limit)
        print(line)
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
