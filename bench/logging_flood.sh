#!/bin/sh
# logging_flood.sh - what the conversation logs cost: one build on the peer bench's flood without
# logging ("before") and with [client] logging=1 ("after"), interleaved in one run.
#   BIN=build/tarnwick ROUNDS=9 bench/logging_flood.sh
# The logs land beside the after side's copy of the binary (a portable copy).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${BIN:?set BIN to the tarnwick binary}
BEFORE=$BIN AFTER=$BIN AFTER_CLIENT_KEYS=logging=1 SCENARIOS=${SCENARIOS:-flood} \
  PROFILE=${PROFILE:-logbench$$.ini} \
  exec sh "$HERE/before_after.sh"
