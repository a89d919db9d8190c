#!/usr/bin/env bash
# Makes docs/profile-manager.png and docs/client.png from the real program, drawn offscreen (Qt's
# "vnc" platform, so that the client's channel tab can be tapped), against a local ngircd with a
# second user on Debian's python3-irc (the end-to-end tests' other user).
# Usage: scripts/screenshots.sh [BUILD_DIR]
#   without BUILD_DIR the program is built in build/ first; a given BUILD_DIR must hold a built
#   tarnwick already.
set -euo pipefail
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

vnc_port="$(free_port)"
(cd "$work" && QT_QPA_PLATFORM="vnc:size=360x640:port=$vnc_port" TARNWICK_WINDOW_DUMP="$work/client.txt" \
   TARNWICK_WINDOW_GRAB="$work/client.png" ./tarnwick work.ini) &
client=$!
pids+=($client)
wait_for_dump "$work/client.txt" $'^nick\t1\t@alice'

# Tap the channel's tab with a VNC pen (RFB 3.3, no authentication).
tab="$(grep -P '^tabrect\t1\t' "$work/client.txt" | head -1)"
/usr/bin/python3 - "$vnc_port" "$tab" <<'PY'
import socket, struct, sys, time
port, row = int(sys.argv[1]), sys.argv[2].split("\t")
x, y = int(row[2]) + int(row[4]) // 2, int(row[3]) + int(row[5]) // 2
s = socket.create_connection(("127.0.0.1", port))
s.recv(12); s.sendall(b"RFB 003.003\n"); s.recv(4); s.sendall(b"\x01")
header = s.recv(24); s.recv(struct.unpack(">I", header[20:24])[0])
for buttons in (1, 0):
    s.sendall(struct.pack(">BBHH", 5, buttons, x, y)); time.sleep(0.1)
PY
wait_for_dump "$work/client.txt" $'^tab\t1\t1\t#tarnwick'

echo "say #tarnwick good morning, pat" >&4
sleep 0.3
echo "action #tarnwick waves" >&5
sleep 0.3
echo "say #tarnwick the build is green again" >&5
sleep 0.3
echo "say #tarnwick https://www.example.org has the notes" >&4
wait_for_dump "$work/client.txt" "has the notes"
sleep 1
cp "$work/client.png" "$root/docs/client.png"
kill -TERM "$client"
echo "quit" >&4
echo "quit" >&5
echo "docs/profile-manager.png and docs/client.png written"
