#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (into build-fuzz/, or the tree FUZZ_BUILD names),
# replays each target's seed corpus (which holds the regression cases) and then fuzzes each target
# for a while.
#   tools/fuzz.sh [target|all] [seconds]
#     target   a folder name under tests/fuzz/corpus/ (default: all of them, one after another)
#     seconds  fuzzing time per target after the replay (default 60; 0 only replays)
#   FUZZ_JOBS  build jobs (default: all cores)
# The repository's corpus is only read: new inputs go to <build>/findings/<target>/, and an
# input that crashes, hangs or leaks to <build>/crashes/<target>/. Exits non-zero when a replay
# or a fuzzing run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

which=${1:-all}
seconds=${2:-60}
corpus=tests/fuzz/corpus

# FUZZ_BUILD names a build tree configured with the fuzz targets (tools/test.sh hands over its
# own); without it the targets get a tree of their own.
build=${FUZZ_BUILD:-build-fuzz}
if [ -z "${FUZZ_BUILD:-}" ]; then
  tools/install-deps.sh
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIM_BUILD_FUZZERS=ON \
    -DSIM_BUILD_TESTS=OFF >/dev/null
fi
if [ "$which" = all ]; then
  targets=$(cd "$corpus" && ls -d */ | tr -d /)
  cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target fuzzers
else
  targets=$which
  cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target "fuzz_$which"
fi

source tools/sanitizer/env.sh
export QT_QPA_PLATFORM=offscreen

failed=0
total=0
for target in $targets; do
  program="$build/tests/fuzz/fuzz_$target"
  log="$build/logs/$target.log"
  mkdir -p "$build/findings/$target" "$build/crashes/$target" "$build/logs"
  # Every seed, each run once: a regression case that fails again fails here.
  if ! "$program" -timeout=10 "$corpus/$target"/* >"$log" 2>&1; then
    echo "fuzz $target: a corpus input fails (see $log)"
    failed=1
    continue
  fi
  [ "$seconds" -gt 0 ] || { echo "fuzz $target: corpus replayed"; continue; }
  # Inputs stay small (seeds may be larger: the deep-nesting cases are replayed whole above); an
  # input may take a few seconds where a file format allows large things (map layers of millions
  # of tiles), so only a run of 30 s counts as a hang.
  if "$program" -max_total_time="$seconds" -max_len=16384 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target/" "$build/findings/$target" "$corpus/$target" >>"$log" 2>&1; then
    runs=$(grep -h 'stat::number_of_executed_units' "$log" | awk '{n += $2} END {print n + 0}')
    total=$((total + runs))
    echo "fuzz $target: corpus replayed, $runs executions in ${seconds} s, no fault"
  else
    echo "fuzz $target: FAULT found (see $log and $build/crashes/$target/)"
    failed=1
  fi
done
[ "$seconds" -eq 0 ] || echo "fuzz: $total executions in all"
exit $failed
