#!/bin/sh
# before_after.sh - two builds of Tarnwick on the peer bench's scenarios, interleaved in one run,
# so that a change is measured against the tree before it on the same machine at the same time.
#   BEFORE=old/tarnwick AFTER=build/tarnwick ROUNDS=5 bench/before_after.sh
# AFTER_CLIENT_KEYS ("logging=1", several separated by blanks) adds keys to the [client] section
# of the profile the runner writes for the after side: one build measured with and without a
# setting (bench/logging_flood.sh). PROFILE names the profile file (bench.ini): the program
# runs once per profile on a machine, so runs of the bench side by side need names of their own.
# The bench lives beside the repository (../shared/peer-bench) unless PEER_BENCH says otherwise.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH=${PEER_BENCH:-$HERE/../../shared/peer-bench}
BEFORE=${BEFORE:?set BEFORE to the binary before the change}
AFTER=${AFTER:?set AFTER to the binary after the change}
SCENARIOS=${SCENARIOS:-"flood names many"}
ROUNDS=${ROUNDS:-5}
PROFILE=${PROFILE:-bench.ini}
OUT=${OUT:-$(mktemp -d -t before-after.XXXXXX)/results.jsonl}
# The runner writes its profile beside the binary: each build gets a folder of its own.
for side in before after; do
  mkdir -p "$(dirname "$OUT")/$side"
done
cp "$BEFORE" "$(dirname "$OUT")/before/tarnwick"
cp "$AFTER" "$(dirname "$OUT")/after/tarnwick"
# The runner's own profile with the after side's keys added, or the runner as it is.
run() {  # side, then the runner's arguments
  side=$1
  shift
  if [ "$side" = after ] && [ -n "${AFTER_CLIENT_KEYS:-}" ]; then
    PEER_BENCH_DIR=$BENCH CLIENT_KEYS=$AFTER_CLIENT_KEYS timeout 420 python3 -c '
import os, sys
sys.path.insert(0, os.environ["PEER_BENCH_DIR"])
import run_flood
keys = "".join(key + "\n" for key in os.environ["CLIENT_KEYS"].split())
run_flood.TARNWICK_INI = run_flood.TARNWICK_INI.replace("[client]\n", "[client]\n" + keys, 1)
sys.argv[0] = "run_flood.py"
run_flood.main()' "$@"
  else
    timeout 420 python3 "$BENCH/run_flood.py" "$@"
  fi
}
r=1
while [ "$r" -le "$ROUNDS" ]; do
  for s in $SCENARIOS; do
    for side in before after; do
      run "$side" tarnwick "$s" --runs 1 --timeout 300 --profile "$PROFILE" \
        --bin "$(dirname "$OUT")/$side/tarnwick" --qpa xvfb --out "$OUT" --tag "$side" \
        >/dev/null 2>&1 || echo "run failed: $side $s round $r" >&2
    done
  done
  r=$((r + 1))
done
for side in before after; do
  echo "== $side"
  python3 "$BENCH/summarize.py" "$OUT" --tag "$side"
done
echo "raw results: $OUT"
