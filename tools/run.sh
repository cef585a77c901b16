#!/usr/bin/env bash
# Installs the packages, builds the simulator without sanitizers into build-run/ and starts it.
# With no arguments it opens the bundled sample project (samples/hello); any arguments go to the
# simulator as they are, for example:
#   tools/run.sh -workdir /path/to/game -resolution 640x960
# JOBS sets the number of parallel build jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/install-deps.sh
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_SANITIZE=OFF -DSIM_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j "${JOBS:-$(nproc)}" --target simulator
exec build-run/shell/main/simulator "$@"
