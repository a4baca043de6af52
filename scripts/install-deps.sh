#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian's packages.
# Does nothing when everything is there already.
#   scripts/install-deps.sh          the build and the tests
#   scripts/install-deps.sh --fuzz   also clang and libFuzzer, for scripts/fuzz.sh
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev hershey-fonts-data libpng-dev libncurses-dev tmux help2man
          nlohmann-json3-dev enscript ghostscript libsdl2-dev sox
          unifont xvfb xdotool xterm x11-utils imagemagick)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libfuzzer-14-dev libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}" | fold -s -w 78
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
