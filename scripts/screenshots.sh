#!/usr/bin/env bash
# Makes docs/profile-manager.png and docs/client.png from the real program, drawn offscreen (the
# client on a private Xvfb display without TCP and with a cookie, so that xdotool can tap its
# channel tab), against a local ngircd with a second user on Debian's python3-irc (the end-to-end
# tests' other user).
# Usage: scripts/screenshots.sh [BUILD_DIR]
#   without BUILD_DIR the program is built in build/ first; a given BUILD_DIR must hold a built
#   tarnwick already.
set -euo pipefail
for tool in Xvfb xdotool ngircd; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ge 1 ]; then
  build="$(cd "$1" && pwd)"
else
  build="$root/build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target tarnwick >/dev/null
fi

work="$(mktemp -d)"
chmod 755 "$work"   # ngircd runs as nobody when started by root and must read its configuration
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until the window's dump file holds a line matching the pattern (grep -E).
wait_for_dump() {
  local dump="$1" pattern="$2"
  for _ in $(seq 1 200); do
    if [ -f "$dump" ] && grep -Eq "$pattern" "$dump"; then return 0; fi
    sleep 0.1
  done
  echo "screenshots: the window never showed: $pattern" >&2
  return 1
}

cp "$build/tarnwick" "$work/tarnwick"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$root/docs"

irc_port="$(free_port)"
cat > "$work/ngircd.conf" <<CONF
[Global]
  Name = irc.example.test
  Info = Tarnwick screenshot server
  Listen = 127.0.0.1
  Ports = $irc_port
  MotdPhrase = "Welcome to the local test network"
  PidFile = $work/ngircd.pid
[Limits]
  MaxPenaltyTime = 0
[Options]
  PAM = no
  Ident = no
  DNS = no
CONF
chmod 644 "$work/ngircd.conf"
ngircd -n -f "$work/ngircd.conf" >"$work/ngircd.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$irc_port") 2>/dev/null && break
  sleep 0.1
done

profile() {  # name nick channels
  cat > "$work/$1.ini" <<INI
[server]
host=127.0.0.1
port=$irc_port
[client]
nick=$2
[autojoin]
channels=$3
delay=0
[connection]
connect_on_startup=1
[messages]
quit=See you on Tarnwick
INI
}
profile work "pat" "#tarnwick"
profile home "pat_home" "#home"
profile club "pat_club" "#club"

# The profile manager lists the three profiles.
(cd "$work" && QT_QPA_PLATFORM=offscreen TARNWICK_WINDOW_DUMP="$work/manager.txt" \
   TARNWICK_WINDOW_GRAB="$root/docs/profile-manager.png" ./tarnwick) &
manager=$!
pids+=($manager)
wait_for_dump "$work/manager.txt" "^title"
sleep 0.5
kill -TERM "$manager"

# Two other users in #tarnwick before the client arrives; the first becomes its operator.
exec 4> >(/usr/bin/python3 "$root/tests/app/other_user.py" 127.0.0.1 "$irc_port" alice >"$work/alice.log")
exec 5> >(/usr/bin/python3 "$root/tests/app/other_user.py" 127.0.0.1 "$irc_port" bob >"$work/bob.log")
sleep 1
echo "join #tarnwick" >&4
sleep 0.5
echo "join #tarnwick" >&5
echo "topic #tarnwick Tarnwick: a small IRC client" >&4

# A display of our own that picks a free number itself, listens on no network and serves only
# clients with its random cookie (one entry for any display number, as the number comes later).
export XAUTHORITY="$work/authority"
/usr/bin/python3 - "$XAUTHORITY" <<'PY'
import os, struct, sys
def field(data): return struct.pack(">H", len(data)) + data
entry = struct.pack(">H", 0xFFFF) + field(b"") + field(b"") + field(b"MIT-MAGIC-COOKIE-1") + field(os.urandom(16))
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
os.write(fd, entry)
os.close(fd)
PY
mkfifo "$work/display"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1024x768x24 -nocursor 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display_number <"$work/display" || { echo "screenshots: Xvfb did not come up" >&2; exit 1; }
export DISPLAY=":$display_number"

(cd "$work" && QT_QPA_PLATFORM=xcb TARNWICK_WINDOW_DUMP="$work/client.txt" \
   TARNWICK_WINDOW_GRAB="$work/client.png" ./tarnwick work.ini) &
client=$!
pids+=($client)
wait_for_dump "$work/client.txt" $'^nick\t1\t@alice'

# Tap the channel's tab (its rectangle is the window's, the window's is the screen's).
IFS=$'\t' read -r _ window_x window_y _ < <(grep -P '^window\t' "$work/client.txt" | head -1)
IFS=$'\t' read -r _ _ tab_x tab_y tab_w tab_h < <(grep -P '^tabrect\t1\t' "$work/client.txt" | head -1)
xdotool mousemove --sync $((window_x + tab_x + tab_w / 2)) $((window_y + tab_y + tab_h / 2)) click 1
wait_for_dump "$work/client.txt" $'^tab\t1\t1\t#tarnwick'

echo "say #tarnwick good morning, pat" >&4
sleep 0.3
echo "action #tarnwick waves" >&5
sleep 0.3
echo "say #tarnwick the build is green again" >&5
sleep 0.3
# A line formatted as other clients send it: bold, a colour on a background, a colour, italic.
printf 'say #tarnwick \002release 1.2\002 is \00303,01 ready \003 - \00304two\003 fixes, \035see notes\035\n' >&5
sleep 0.3
echo "say #tarnwick https://www.example.org has the notes" >&4
wait_for_dump "$work/client.txt" "has the notes"
sleep 1
cp "$work/client.png" "$root/docs/client.png"
kill -TERM "$client"
wait "$client" || true   # says goodbye before its display goes
echo "quit" >&4
echo "quit" >&5
echo "docs/profile-manager.png and docs/client.png written"
