#!/usr/bin/env bash
# Installs the packages, builds the simulator without sanitizers into build-run/ and starts it.
# With no arguments it opens the bundled sample project (samples/hello); any arguments go to the
# simulator as they are, for example:
#   tools/run.sh -workdir /path/to/game -resolution 640x960
#   tools/run.sh -workdir mygame        (a relative folder is found from where you typed it)
# JOBS sets the number of parallel build jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The simulator starts in the caller's folder: relative project folders mean what was typed.
"$root/tools/install-deps.sh" run
cmake -S "$root" -B "$root/build-run" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_SANITIZE=OFF -DSIM_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build-run" -j "${JOBS:-$(nproc)}" --target simulator
exec "$root/build-run/shell/main/simulator" "$@"
