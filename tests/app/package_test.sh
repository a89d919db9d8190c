#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it with apt-get as a user would, checks
# that the program is on the path and in the application menu and starts, and removes it again.
# Needs root (it installs a system package); prints "skipped" and succeeds otherwise.
set -euo pipefail
build=$1
if [[ $(id -u) -ne 0 ]]; then echo "skipped: installing a package needs root"; exit 0; fi
if dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q 'install ok installed'; then
  echo "skipped: a tarnwick package is installed already"; exit 0
fi

work=$(mktemp -d)
chmod 755 "$work"
cleanup() { dpkg -r tarnwick >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/tarnwick_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libcanberra0 qt6-qpa-plugins; do
  [[ $depends == *"$needed"* ]] || { echo "Depends lacks $needed: $depends"; exit 1; }
done

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
[[ $(command -v tarnwick) == /usr/bin/tarnwick ]] || { echo "tarnwick is not on the path"; exit 1; }
desktop-file-validate /usr/share/applications/tarnwick.desktop
test -f /usr/share/icons/hicolor/48x48/apps/tarnwick.png

# The installed profile manager starts for a user who cannot write /usr/bin and shows its window.
mkdir -p "$work/config" "$work/run"
chmod 700 "$work/run"
chown nobody:nogroup "$work/config" "$work/run" "$work"
env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
  HOME="$work" TARNWICK_WINDOW_DUMP="$work/dump.txt" \
  setpriv --reuid=65534 --regid=65534 --clear-groups -- tarnwick &
program=$!
for _ in $(seq 100); do
  grep -q $'^title\tTarnwick Profile Manager$' "$work/dump.txt" 2>/dev/null && break
  sleep 0.1
done
kill -TERM "$program"
wait "$program"
grep -q $'^title\tTarnwick Profile Manager$' "$work/dump.txt" || { echo "no manager window"; exit 1; }
test -d "$work/config/tarnwick"
echo "package installed, started and removed"
