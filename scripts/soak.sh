#!/usr/bin/env bash
# The soak: builds the program and the soak driver in a build folder (build/ unless BUILD_DIR is
# set), runs the real client offscreen against a local server for 1,000,000 channel lines over 20
# channels of 1,000 members with joins, parts, quits and nick changes mixed in, prints lines per
# second and the client's resident memory at 100k, 500k and 1M lines, and fails unless the peak
# at 1M is within 10% of the one at 100k. Extra arguments go to the driver (--lines N,
# --channels C, --members M, --event-every E). Not part of the test suite: it takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [[ ! -d $build ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target tarnwick tarnwick_soak >/dev/null

report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$build/bench/flood/tarnwick_soak" "$@" | tee "$report"

# Rows: lines, lines/s, cpu_s, VmHWM_MiB, VmRSS_MiB; the first is the 10% checkpoint.
awk '$1 ~ /^[0-9]+$/ { peak[++n] = $4 }
     END {
       if (n < 2) { print "soak: no checkpoints"; exit 1 }
       growth = (peak[n] - peak[1]) / peak[1] * 100
       printf "soak: peak resident %.1f MiB at the first checkpoint, %.1f MiB at the end (%+.1f%%)\n",
              peak[1], peak[n], growth
       if (growth > 10) { print "soak: memory did not stay flat"; exit 1 }
     }' "$report"
