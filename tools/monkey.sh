#!/bin/bash
# Runs the monkey (tests/lua/lib/monkey.lua: random call sequences across frames on a pool of
# wired objects, played as a game in the player by tests/player/monkey.lua) over many seeds under
# the sanitizer build, each seed in a player of its own on a display of its own, JOBS (3) at a
# time, and keeps the log of every seed that crashed, hung (ten minutes), raised a sanitizer
# report or logged a script error other than its raising handlers':
#   tools/monkey.sh FIRST LAST [STEPS] [BUILD]     the seeds FIRST to LAST, e.g. tools/monkey.sh 1 500
#   tools/monkey.sh --commit [COUNT] [STEPS] [BUILD]
#                                                  COUNT seeds (300) of the checked-out commit's
#                                                  block: the suite takes its first 16
#   tools/monkey.sh --first [COMMIT]               prints the first seed of a commit's block (HEAD)
# STEPS is 800 (as the suite's block) and BUILD ./build by default. A commit's block starts at
# 1000 plus its id's first eight hex digits modulo 1000000, so each commit reaches seeds of its
# own; tools/test.sh exports it as MONKEY_FIRST_SEED for the suite's entries player/monkey/commit-K (seed first + K).
# Logs of failed seeds go to monkey-logs/SEED.log in the working folder; each line of a log is
# "[seed step] what the step did", written before the step runs, so the last one before a report
# is the step that failed. One seed alone: tools/monkey.sh SEED SEED [STEPS]. The exit code is
# non-zero when a seed failed.
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"

first_seed() {
  local id
  id=$(git -C "$root" rev-parse "${1:-HEAD}" 2>/dev/null) || return 1
  echo $((1000 + 16#${id:0:8} % 1000000))
}

case "${1:-}" in
  --first)
    first_seed "${2:-HEAD}" || { echo "monkey.sh: no commit ${2:-HEAD}" >&2; exit 1; }
    exit 0 ;;
  --commit)
    start=$(first_seed HEAD) || { echo "monkey.sh: not in a git checkout" >&2; exit 1; }
    count=${2:-300}
    first=$start; last=$((start + count - 1)); steps=${3:-800}; buildArg=${4:-}
    echo "monkey: the commit's seeds $first to $last" ;;
  *)
    first=${1:?first seed}; last=${2:?last seed}; steps=${3:-800}; buildArg=${4:-} ;;
esac
build="$(cd "${buildArg:-$root/build}" && pwd)"
out="$PWD/monkey-logs"
mkdir -p "$out"
source "$root/tools/sanitizer/env.sh"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_XCB_GL_INTEGRATION=xcb_glx
# A copy of the player, so that a rebuild meanwhile does not pull it away; it finds the lists the
# build generated from the bindings through the build folder beside it.
player="$build/monkey-player-$$"
failed="$(mktemp)"
cp "$build/shell/main/simulator" "$player"
trap 'rm -f "$player" "$failed"' EXIT

one() {
  local seed=$1 log="$out/$1.log"
  MONKEY_SEED=$seed MONKEY_STEPS=$steps MONKEY_LOG=1 \
    python3 "$root/tests/player/run_case.py" --timeout 600 "$player" "$root/tests/player/monkey.lua" > "$log" 2>&1
  local rc=$?
  if [ $rc -eq 0 ]; then rm -f "$log"; else echo "seed $seed: exit $rc ($log)"; echo "$seed" >> "$failed"; fi
}
export -f one
export out steps build root player failed
seq "$first" "$last" | xargs -P "${JOBS:-3}" -I{} bash -c 'one {}'
count=$(wc -l < "$failed")
echo "monkey: seeds $first to $last, $steps steps: $count failed"
[ "$count" -eq 0 ]
