#!/usr/bin/env bash
# Rewrites the #include lines of the headers that moved between folders when the layers were
# made one-way. Safe to run again; pass files or folders to limit it (default: the whole tree).
# Only "#include" lines change, so it can be run over files written before the moves.
set -euo pipefail
cd "$(dirname "$0")/../.."

moves=(
  platform/codepage.h          base/codepage.h
  platform/codepage_internal.h base/codepage_internal.h
  platform/timer.h             base/timer.h
  platform/event.h             base/event.h
  config/preferences_checks.h  ui/preferences_checks.h
  config/preferences_dialog.h  ui/preferences_dialog.h
  config/preferences_form.h    ui/preferences_form.h
  config/profile_manager.h     ui/profile_manager.h
  config/profile_row.h         ui/profile_row.h
  client/startup.h             app/startup.h
  client/window_dump.h         app/window_dump.h
  ui/chat_thread.h             client/chat_thread.h
)

script=()
for ((i = 0; i < ${#moves[@]}; i += 2)); do
  from=${moves[i]//./\\.} to=${moves[i + 1]}
  script+=(-e "s|^\\([[:space:]]*#[[:space:]]*include[[:space:]]*\"\\)${from}\"|\\1${to}\"|")
done

targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(.)
find "${targets[@]}" \( -path '*/build*' -o -path '*/.git' \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print0 |
  xargs -0 -r sed -i "${script[@]}"
