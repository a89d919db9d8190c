#!/usr/bin/env bash
# Installs every Debian package the project needs that is missing. Quiet and quick when all is there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6svg6 libcanberra-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl
  ngircd inspircd znc dbus dbus-daemon xvfb xdotool python3-irc at-spi2-core python3-gi gir1.2-atspi-2.0
  clang libclang-rt-14-dev
  appstream desktop-file-utils dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

echo "setup: installing ${missing[*]}"
# Installing ngircd or inspircd would start a system daemon on port 6667 (the tests run their own
# on free ports). A policy-rc.d that forbids service starts keeps them down for the length of this
# install; an existing policy is left as it was.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod +x "$policy"
  own_policy=1
fi
cleanup() { [[ $own_policy -eq 1 ]] && "${sudo[@]}" rm -f "$policy"; true; }
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
