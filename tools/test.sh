#!/usr/bin/env bash
# Installs the packages, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite under a virtual X display.
#   tools/test.sh [--plain] [ctest arguments...]
#     --plain   build without sanitizers (into build-plain/)
#   JOBS sets the number of parallel build and test jobs (default: all cores).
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

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
