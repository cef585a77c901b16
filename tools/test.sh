#!/usr/bin/env bash
# Installs the packages, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, which also builds the fuzz targets in the same tree), runs the whole test suite under a
# virtual X display, and then the fuzz targets.
#   tools/test.sh [--plain] [ctest arguments...]
#     --plain   build without sanitizers (into build-plain/) and leave the fuzz step out
#   JOBS sets the number of parallel build and test jobs (default: all cores to build, two more
#   to test).
#   FUZZ_SECONDS sets the fuzzing time per fuzz target (default 5; "skip" leaves the fuzz step out).
# The exit code is non-zero when a test or a fuzz target failed; both are always run and reported.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sanitize=ON
build=build
if [ "${1:-}" = "--plain" ]; then
  sanitize=OFF
  build=build-plain
  FUZZ_SECONDS=skip
  shift
fi

tools/install-deps.sh
# Line tables are all the sanitizers' reports need (functions, files and lines, inlined frames
# included); full debug information would double the objects and the time to link them.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_SANITIZE=$sanitize \
  -DSIM_BUILD_TESTS=ON -DSIM_BUILD_FUZZERS=$sanitize \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

source tools/sanitizer/env.sh
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_XCB_GL_INTEGRATION=xcb_glx

# The monkey's seeds that move with the commit (tests/CMakeLists.txt): the entry
# player/monkey/commit-K runs the seed MONKEY_FIRST_SEED + K (from the commit; from the clock
# outside a git checkout). Set it to replay another run's.
if [ -z "${MONKEY_FIRST_SEED:-}" ]; then
  MONKEY_FIRST_SEED=$(tools/monkey.sh --first 2>/dev/null) || MONKEY_FIRST_SEED=$((1000 + $(date +%s) % 1000000))
fi
export MONKEY_FIRST_SEED
echo "monkey: the moving seeds start at $MONKEY_FIRST_SEED (player/monkey/commit-K runs seed $MONKEY_FIRST_SEED + K)"

# A test that hangs fails after 15 minutes instead of holding the run. The display lives on when
# its last client leaves: a server that resets then refuses the clients that connect meanwhile
# (tests that start while all others are between windows). The player cases spend much of their
# time waiting (for frames paced at the display's rate, for a display of their own to start,
# for the player's timers and transitions): two entries more than there are cores keep the
# cores busy.
tests=0
(cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure --timeout 900 \
  -j "${JOBS:-$(($(nproc) + 2))}" "$@") || tests=$?

# The fuzz targets: each target's corpus of regression inputs replayed, then FUZZ_SECONDS
# (default 5) of fuzzing per target.
fuzz=0
if [ "${FUZZ_SECONDS:-5}" != skip ]; then
  FUZZ_BUILD="$build" tools/fuzz.sh all "${FUZZ_SECONDS:-5}" || fuzz=$?
fi

[ "$tests" -eq 0 ] || echo "tests: FAILED (see ctest's output above)"
[ "$fuzz" -eq 0 ] || echo "fuzz: FAILED (see the fuzz lines above)"
[ "$tests" -eq 0 ] && [ "$fuzz" -eq 0 ]
