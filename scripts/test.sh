#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a normal build in build/ and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/. Both must pass.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
python3 scripts/check_layers.py  # no include reaches a higher layer; before anything is built
bash scripts/fuzz.sh 20  # every fuzz target for 20 s; ahead of the suites, whose ctest summary ends the log

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_suite() {
  local dir=$1; shift
  echo "== build $dir"
  cmake -S . -B "$dir" -DTARNWICK_BUILD_BENCH=ON "$@" >/dev/null
  # Progress lines are dropped; warnings, errors and the rest of the log are shown.
  local log="$dir/build.log" status=0
  mkdir -p "$dir"
  cmake --build "$dir" -j "$jobs" >"$log" 2>&1 || status=$?
  grep -vE '^\[ *[0-9]+%\]|^-- ' "$log" || true
  [[ $status -eq 0 ]] || { echo "build of $dir failed"; return 1; }
  echo "== test $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON -DTARNWICK_BUILD_BENCH=OFF
