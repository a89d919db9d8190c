#!/bin/sh
# logging_flood.sh - one build of Tarnwick on the peer bench's flood with its conversations logged
# and not, interleaved in one run, so that the cost of logging is measured on the same machine at
# the same time.
#   BIN=build/tarnwick ROUNDS=5 bench/logging_flood.sh
# The bench's runner writes the profile itself; the logged side runs it with [client] logging=1
# added to that profile. The logs land in the folder of the copied binary (a portable copy).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH=${PEER_BENCH:-$HERE/../../shared/peer-bench}
BIN=${BIN:?set BIN to the tarnwick binary}
SCENARIOS=${SCENARIOS:-flood}
ROUNDS=${ROUNDS:-5}
OUT=${OUT:-$(mktemp -d -t logging-flood.XXXXXX)/results.jsonl}
DIR=$(dirname "$OUT")
for side in off on; do
  mkdir -p "$DIR/$side"
  cp "$BIN" "$DIR/$side/tarnwick"
done
run() {  # side, then the runner's arguments
  side=$1
  shift
  if [ "$side" = on ]; then
    PEER_BENCH_DIR=$BENCH python3 -c '
import os, sys
sys.path.insert(0, os.environ["PEER_BENCH_DIR"])
import run_flood
run_flood.TARNWICK_INI = run_flood.TARNWICK_INI.replace("[client]\n", "[client]\nlogging=1\n", 1)
sys.argv[0] = "run_flood.py"
run_flood.main()' "$@"
  else
    python3 "$BENCH/run_flood.py" "$@"
  fi
}
r=1
while [ "$r" -le "$ROUNDS" ]; do
  for s in $SCENARIOS; do
    for side in off on; do
      run "$side" tarnwick "$s" --runs 1 --timeout 300 \
        --bin "$DIR/$side/tarnwick" --qpa xvfb --out "$OUT" --tag "logging-$side" \
        >/dev/null 2>&1 || echo "run failed: $side $s round $r" >&2
      rm -rf "$DIR/$side/logs"
    done
  done
  r=$((r + 1))
done
for side in off on; do
  echo "== logging $side"
  python3 "$BENCH/summarize.py" "$OUT" --tag "logging-$side"
done
echo "raw results: $OUT"
