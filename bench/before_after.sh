#!/bin/sh
# before_after.sh - two builds of Tarnwick on the peer bench's scenarios, interleaved in one run,
# so that a change is measured against the tree before it on the same machine at the same time.
#   BEFORE=old/tarnwick AFTER=build/tarnwick ROUNDS=5 bench/before_after.sh
# The bench lives beside the repository (../shared/peer-bench) unless PEER_BENCH says otherwise.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BENCH=${PEER_BENCH:-$HERE/../../shared/peer-bench}
BEFORE=${BEFORE:?set BEFORE to the binary before the change}
AFTER=${AFTER:?set AFTER to the binary after the change}
SCENARIOS=${SCENARIOS:-"flood names many"}
ROUNDS=${ROUNDS:-5}
OUT=${OUT:-$(mktemp -d -t before-after.XXXXXX)/results.jsonl}
# The runner writes its profile beside the binary: each build gets a folder of its own.
for side in before after; do
  mkdir -p "$(dirname "$OUT")/$side"
done
cp "$BEFORE" "$(dirname "$OUT")/before/tarnwick"
cp "$AFTER" "$(dirname "$OUT")/after/tarnwick"
r=1
while [ "$r" -le "$ROUNDS" ]; do
  for s in $SCENARIOS; do
    for side in before after; do
      timeout 420 python3 "$BENCH/run_flood.py" tarnwick "$s" --runs 1 --timeout 300 \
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
