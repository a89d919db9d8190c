#!/usr/bin/env bash
# Sets up, builds and starts the program: the profile manager, or with an argument such as
# work.ini that profile's chat client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tarnwick >/dev/null
exec build/tarnwick "$@"
