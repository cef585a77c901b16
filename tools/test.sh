#!/usr/bin/env bash
# Installs the packages, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite under a virtual X display.
#   tools/test.sh [--plain] [ctest arguments...]
#     --plain   build without sanitizers (into build-plain/)
#   JOBS sets the number of parallel build and test jobs (default: all cores).
#   FUZZ_SECONDS sets the fuzzing time per fuzz target (default 5; "skip" leaves the fuzz step out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sanitize=ON
build=build
if [ "${1:-}" = "--plain" ]; then
  sanitize=OFF
  build=build-plain
  shift
fi

tools/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_SANITIZE=$sanitize -DSIM_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizer/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_XCB_GL_INTEGRATION=xcb_glx

# The fuzz targets (a clang build of their own): each target's corpus of regression inputs
# replayed, then FUZZ_SECONDS (default 5) of fuzzing per target; FUZZ_SECONDS=skip leaves it out.
if [ "${FUZZ_SECONDS:-5}" != skip ]; then
  FUZZ_JOBS="${JOBS:-$(nproc)}" tools/fuzz.sh all "${FUZZ_SECONDS:-5}"
fi

cd "$build"
# A test that hangs fails after 15 minutes instead of holding the run.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --timeout 900 -j "${JOBS:-$(nproc)}" "$@"
