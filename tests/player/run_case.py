#!/usr/bin/env python3
"""Runs one player test: the case's Lua file as the entry script of a fresh project in the real
simulator, then reads the result the script wrote (see lib/playertest.lua).

    run_case.py <simulator> <case.lua> [--size WxH] [--timeout seconds]

A script error logged while the case runs ("[LUA ERROR] ...", such as a check that failed in a
listener or a call-func, where an error cannot reach the case's body) fails the case even when
the body passes; the player logs every such error, also one that a __G__TRACKBACK__ of the
case's took (SIM_TEST_SCRIPT_ERRORS). A case that provokes errors on purpose names each one it
expects, as a line
    -- player: expects error: <text>
where <text> is part of the logged line; an error that no such line names still fails the case,
and so does an expected error that never came. A case that checks a line the player logs (a
refusal, say) names it as
    -- player: expects log: <text>
and fails when no line of the log holds <text> (a line that only one row writes:
    -- player: expects log in row <row>: <text>
); one that must not be logged (a library's
warning of a value the game never asked for, say) as
    -- player: expects no log: <text>
and fails when a line of the log holds <text>.

A case that uses the display's pointer and keyboard (xdotool, see lib/playertest.lua) carries
the line
    -- player: real input
and runs on a virtual X display of its own (tests/lib/own_display.py), where no other test's
window stands under its clicks and no other test's input arrives. Any other case runs on the
display the tests share (DISPLAY); when that one does not take the player as a client (a loaded
machine), the case tries it again after a wait, a few times, and then runs on a display of its
own.

A case may also carry
    -- player: args <words>      more command-line arguments for the simulator
    -- player: actions <text>    the shell's test actions (SIM_TEST_ACTIONS, see shell/TestHooks.h)
    -- player: env <name>=<value>
                                 a variable of the simulator's environment ("{project}" in the
                                 value stands for the project's folder, private to the user)
    -- player: row <name> [<JSON object>] [<words>]
                                 the case runs once per row (a test of its own, named
                                 player/<case>/<name>; run_case.py --row <name> runs it), in a
                                 project whose "init_cfg" takes the object's members over the
                                 defaults ({"isLandscape": false} for a portrait project), with
                                 the words as more command-line arguments after those of the
                                 "args" lines; the case reads the row's name from PLAYER_TEST_ROW
The project's console and upload ports are free ports of the machine, given to the case as
PLAYER_TEST_PORTS ("<console> <upload> <spare>"), with a third free port a case may listen on
itself; "{spare port}" in a text of a row's JSON object stands for that one.
"""
import argparse
import contextlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT_ERROR = "[LUA ERROR]"
EXPECTS_ERROR = "-- player: expects error: "
EXPECTS_LOG = "-- player: expects log: "
EXPECTS_NO_LOG = "-- player: expects no log: "
EXPECTS_ROW_LOG = "-- player: expects log in row "
ARGS = "-- player: args "
ACTIONS = "-- player: actions "
ENV = "-- player: env "
ROW = "-- player: row "
REAL_INPUT = "-- player: real input"
# What the player and Qt log when the display does not take a client, and the seconds a case
# waits before it tries the shared display again.
DISPLAY_REFUSED = ("cannot open display", "could not connect to display")
SHARED_DISPLAY_WAITS = [2, 10, 30]

sys.path.insert(0, os.path.join(HERE, os.pardir, "lib"))
import own_display  # noqa: E402


def declared(case, mark):
    """The texts of the case's lines that start with the mark."""
    with open(case, encoding="utf-8") as f:
        return [line[len(mark):].rstrip("\n") for line in f if line.startswith(mark)]


def generated_lua(simulator):
    """The path pattern of the Lua the build generated (generated/ of the build tree holding the
    simulator), as a list of one, or an empty list when there is none."""
    folder = os.path.dirname(os.path.abspath(simulator))
    while folder != os.path.dirname(folder):
        if os.path.isdir(os.path.join(folder, "generated", "bindings")):
            return [os.path.join(folder, "generated", "?.lua")]
        folder = os.path.dirname(folder)
    return []


def free_ports(count):
    """Ports no program listens on now (the sockets that found them are closed again)."""
    sockets = []
    for _ in range(count):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        sockets.append(s)
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def run_simulator(command, env, timeout):
    """The simulator's log and its exit code, or the reason it was ended."""
    try:
        run = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return run.stdout.decode("utf-8", "replace"), run.returncode
    except subprocess.TimeoutExpired as expired:
        return (expired.stdout or b"").decode("utf-8", "replace"), "timeout after %gs" % timeout


def display_refused(output, result):
    """Whether the run ended because the display did not take the player as a client (the
    player's own check, or Qt's connection after it), before the case wrote anything."""
    return not os.path.exists(result) and any(text in output for text in DISPLAY_REFUSED)


def log_problems(output, case, row):
    """What is wrong with the log: each script error the case did not declare, each declared
    one that was not logged, each declared log line (of the case, or of the row that runs) that
    was not written, and each line written that the case declared must not be."""
    expected = declared(case, EXPECTS_ERROR)
    lines = output.splitlines()
    errors = [line for line in lines if line.startswith(SCRIPT_ERROR)]
    problems = ["unexpected script error: " + line for line in errors
                if not any(text in line for text in expected)]
    problems += ["expected script error not logged: " + text for text in expected
                 if not any(text in line for line in errors)]
    row_lines = [line.split(": ", 1) for line in declared(case, EXPECTS_ROW_LOG)]
    wanted = declared(case, EXPECTS_LOG) + [text for name, text in row_lines if name == row]
    problems += ["expected log line not written: " + text for text in wanted
                 if not any(text in line for line in lines)]
    problems += ["log line written that the case expects not: " + line for line in lines
                 if any(text in line for text in declared(case, EXPECTS_NO_LOG))]
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("simulator")
    parser.add_argument("case")
    parser.add_argument("--size", default="480x320")
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("--row")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    init = {}
    row_args = []
    if args.row:
        rows = dict((line.strip() + " ").split(" ", 1) for line in declared(args.case, ROW))
        if args.row not in rows:
            print("player test failed: the case has no row %s" % args.row)
            return 1
        rest = rows[args.row].strip()
        if rest.startswith("{"):
            init, end = json.JSONDecoder().raw_decode(rest)
            rest = rest[end:]
        row_args = rest.split()

    with tempfile.TemporaryDirectory(prefix="player-test-") as project:
        os.makedirs(os.path.join(project, "src"))
        shutil.copy(args.case, os.path.join(project, "src", "main.lua"))
        # The shared pictures (tests/player/res) and the case's own resources (a folder named
        # like the case, without ".lua") go to the project's res/.
        shutil.copytree(os.path.join(HERE, "res"), os.path.join(project, "res"))
        resources = os.path.splitext(args.case)[0]
        if os.path.isdir(resources):
            shutil.copytree(resources, os.path.join(project, "res"), dirs_exist_ok=True)
        console_port, upload_port, spare_port = free_ports(3)
        config = {"width": width, "height": height, "isLandscape": True, "entry": "src/main.lua",
                  "name": "player test", "consolePort": console_port, "uploadPort": upload_port}
        config.update({name: value.replace("{spare port}", str(spare_port)) if isinstance(value, str) else value
                       for name, value in init.items()})
        with open(os.path.join(project, "config.json"), "w") as f:
            json.dump({"init_cfg": config}, f)
        result = os.path.join(project, "result.txt")
        env = dict(os.environ)
        env["PLAYER_TEST_RESULT"] = result
        env["PLAYER_TEST_PORTS"] = "%d %d %d" % (console_port, upload_port, spare_port)
        env["PLAYER_TEST_ROW"] = args.row or ""
        # What the player keeps for the user (UserDefault) goes to the project's folder: cases
        # running side by side do not share it, and each starts without one.
        env["XDG_DATA_HOME"] = os.path.join(project, "data")
        for line in declared(args.case, ENV):
            name, _, value = line.strip().partition("=")
            env[name] = value.replace("{project}", project)
        env["SIM_TEST_SCRIPT_ERRORS"] = "all"
        actions = [line.strip() for line in declared(args.case, ACTIONS)]
        if actions:
            env["SIM_TEST_ACTIONS"] = ";".join(actions)
        extra = [word for line in declared(args.case, ARGS) for word in line.split()] + row_args
        # Sound goes to a wave file instead of a sound card: the audio device's "wave" output
        # writes the mix there, in real time, for the case to read back.
        mix = os.path.join(project, "mix.wav")
        audio_config = os.path.join(project, "audio.conf")
        with open(audio_config, "w") as f:
            f.write("[general]\ndrivers = wave\n[wave]\nfile = %s\n" % mix)
        env["ALSOFT_CONF"] = audio_config
        env.pop("ALSOFT_DRIVERS", None)
        env["PLAYER_TEST_MIX"] = mix
        # Besides the case library, the lists the build writes from the bindings (what the
        # tables hold, e.g. require "bindings.gl.functions"), from the simulator's build tree.
        env["LUA_PATH"] = ";".join([os.path.join(HERE, "lib", "?.lua")] + generated_lua(args.simulator)) + ";;"
        # The leak checker's exit scan crashes at random while GL and Qt threads wind down.
        # The last setting wins, so it goes after the inherited ones.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        real_input = any(not rest.strip() for rest in declared(args.case, REAL_INPUT))
        command = [args.simulator, "-workdir", project, "-console", "enable"] + extra
        if real_input:
            env["PLAYER_TEST_OWN_DISPLAY"] = "1"
        else:
            env.pop("PLAYER_TEST_OWN_DISPLAY", None)
        # A display shared by many tests may not answer a new client on a loaded machine: the
        # player then ends at once, having run nothing. The case waits and tries again, and in
        # the end runs on a display of its own.
        refusals = []
        for wait in ([] if real_input else SHARED_DISPLAY_WAITS) + [None]:
            with contextlib.ExitStack() as stack:
                if wait is None and (real_input or refusals):
                    env["DISPLAY"] = stack.enter_context(own_display.Display()).name
                output, code = run_simulator(command, env, args.timeout)
            if wait is None or not display_refused(output, result):
                break
            refusals.append("the display %s did not answer (exit %s); tried again after %gs"
                            % (env.get("DISPLAY", ""), code, wait))
            time.sleep(wait)
        for refusal in refusals:
            print(refusal)
        text = open(result).read() if os.path.exists(result) else "no result written"
        problems = log_problems(output, args.case, args.row)
        if text != "PASS" or code != 0 or problems:
            sys.stdout.write(output)
            for problem in problems:
                print(problem)
            print("player test failed: %s (exit %s%s)" % (text, code, ", the log" if problems else ""))
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
