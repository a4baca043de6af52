#!/usr/bin/env bash
# Builds the suite, makes a fresh virtual PC and runs the password changer
# on it in this terminal. The machine's controller file holds the password
# SECRET (type it as the current password, then a new one twice).
#   scripts/run-changer.sh [MACHINE_DIR]   (default: build/demo-machine, made anew)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" >/dev/null

machine=${1:-build/demo-machine}
rm -rf "$machine"
mkdir -p "$machine/drives/c/TRELMO4"
build/bin/mkcontroller "$machine/drives/c/TRELMO4/GREMP4.EXE" SECRET
cp build/bin/kivret4 "$machine/drives/c/TRELMO4/KIVRET4.EXE"
exec build/bin/dospc --machine "$machine" 'C:\TRELMO4\KIVRET4.EXE'
