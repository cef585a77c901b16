#!/bin/bash
# Runs the monkey (tests/lua/lib/monkey.lua: random call sequences across frames on a pool of
# wired objects) over many seeds under the sanitizer build, four at a time, and keeps the log of
# every seed that crashed, hung (five minutes), raised a sanitizer report or leaked:
#   tools/monkey.sh FIRST LAST [STEPS] [BUILD]    e.g. tools/monkey.sh 1 500 3000 build
# Logs of failed seeds go to monkey-logs/SEED.log in the working folder; each line of a log is
# "[seed step] what the step did", written before the step runs, so the last one before a report
# is the step that failed. Replay one seed alone with MONKEY_SEED=SEED MONKEY_STEPS=STEPS
# MONKEY_LOG=1 (see tests/lua/sweep/monkey.lua). Not part of the suite: the suite runs a fixed
# handful of seeds as lua/sweep/monkey.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
first=${1:?first seed}; last=${2:?last seed}; steps=${3:-3000}
build="$(cd "${4:-$root/build}" && pwd)"
out="$PWD/monkey-logs"
mkdir -p "$out"
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizer/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_XCB_GL_INTEGRATION=xcb_glx ALSOFT_DRIVERS=none
export LUA_PATH="$root/tests/lua/lib/?.lua;$build/generated/?.lua;;"
# A copy of the runner, so that a rebuild meanwhile does not pull it away.
runner="$(mktemp)"
cp "$build/tests/luarun/luarun" "$runner"
chmod +x "$runner"
trap 'rm -f "$runner"' EXIT

one() {
  local seed=$1 log="$out/$1.log"
  (cd "$build/tests/lua-cwd" &&
   MONKEY_SEED=$seed MONKEY_STEPS=$steps MONKEY_LOG=1 timeout 300 "$runner" "$root/tests/lua/sweep/monkey.lua") \
    > "$log" 2>&1
  local rc=$?
  if [ $rc -eq 0 ]; then rm -f "$log"; else echo "seed $seed: exit $rc ($log)"; fi
}
export -f one
export out steps build root runner
seq "$first" "$last" | xargs -P 4 -I{} bash -c 'one {}'
