#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs every target at once, each for N seconds (default 20; first argument) on a
# fresh copy of its committed corpus under fuzz/corpus/. Fails when a target finds a fault; the
# input that showed it is kept in build-fuzz/out/faults/ and the target's log is printed.
#   scripts/fuzz.sh [SECONDS]      TARNWICK_FUZZ_BUILD_DIR overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-20}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [SECONDS]" >&2; exit 2; }
build=${TARNWICK_FUZZ_BUILD_DIR:-build-fuzz}
targets=(buffer_framing irc_line name_rules ini_file irc_format)
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2; exit 1; }
echo "== fuzz build $build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_BUILD_GUI=OFF -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_BENCH=OFF \
  -DTARNWICK_FUZZ=ON >/dev/null
[[ $build = /* ]] || build=$root/$build
out=$build/out
mkdir -p "$out"
if ! cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >"$out/build.log" 2>&1; then
  grep -vE '^\[ *[0-9]+%\]' "$out/build.log"
  echo "fuzz: build failed"
  exit 1
fi

rm -rf "$out/corpus" "$out/logs" "$out/faults"
mkdir -p "$out/corpus" "$out/logs" "$out/faults"
# The INI target writes every input to a file: a memory-backed folder keeps that quick.
scratch_base=/dev/shm
[[ -d $scratch_base && -w $scratch_base ]] || scratch_base=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_base/tarnwick-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== fuzz ${seconds}s per target: ${targets[*]}"
pids=()
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$out/corpus/$target"
  # Standard output is closed: the INI reader reports every malformed line there.
  TMPDIR=$scratch timeout $((seconds + 120)) "$build/fuzz/fuzz_$target" "$out/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$out/faults/$target-" >"$out/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$out/logs/$target.log
  if wait "${pids[$i]}"; then
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
    echo "fuzz $target: ok, $runs executions"
  else
    failed=1
    echo "fuzz $target: FAULT (log $log)"
    tail -n 40 "$log"
  fi
done
exit $failed
