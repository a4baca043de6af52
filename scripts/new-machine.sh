#!/usr/bin/env bash
# Makes a fresh virtual PC with the suite's distribution on it: drive C with
# the command interpreter C:\COMMAND.COM, a DOS 6.22 CONFIG.SYS of a few
# ordinary lines and an AUTOEXEC.BAT, the distribution in C:\DIST, and
# C:\DIST as the current directory of every program started there (and of
# the prompt after a boot).
#   scripts/new-machine.sh [--no-build] [--version3] MACHINE_DIR
# Builds first (in $BUILD_DIR, default build/) unless --no-build.
# --version3 adds an installation of version 3: the tree C:\TRELMO3 (with
# read-only files) whose controller file holds the password OLD123, and its
# start line in CONFIG.SYS. An existing MACHINE_DIR is replaced only when it
# is a machine (has machine.ini); anything else there is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
version3=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --no-build) build=0 ;;
    --version3) version3=1 ;;
    *) echo "new-machine: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [[ $# -ne 1 ]]; then
  echo "usage: scripts/new-machine.sh [--no-build] [--version3] MACHINE_DIR" >&2
  exit 2
fi
machine=$1
build_dir=${BUILD_DIR:-build}

if [[ $build -eq 1 ]]; then
  scripts/install-deps.sh
  echo "Building the suite and its distribution in $build_dir (a few minutes the first time)..."
  cmake -S . -B "$build_dir" >/dev/null
  cmake --build "$build_dir" -j"$(nproc 2>/dev/null || echo 2)" --target distribution dospc mkcontroller command >/dev/null
fi
dist=$build_dir/dist
dospc=$build_dir/bin/dospc
for f in "$dist/install.exe" "$dospc" "$build_dir/bin/mkcontroller" "$build_dir/bin/command"; do
  [[ -e $f ]] || { echo "new-machine: $f is missing; build first" >&2; exit 1; }
done

if [[ -e $machine ]]; then
  if [[ ! -f $machine/machine.ini ]]; then
    echo "new-machine: $machine exists and is no machine directory; not touching it" >&2
    exit 1
  fi
  rm -rf "$machine"
fi
mkdir -p "$machine/drives/c/DIST"
cp "$dist"/* "$machine/drives/c/DIST/"
cp "$build_dir/bin/command" "$machine/drives/c/COMMAND.COM"
# What the interpreter runs when the machine boots.
printf '%s\r\n' '@ECHO OFF' 'PROMPT $P$G' 'PATH C:\DOS' 'CD \DIST' >"$machine/drives/c/AUTOEXEC.BAT"

# The start-up file of an ordinary DOS 6.22 machine, with DOS line ends.
start_lines=()
if [[ $version3 -eq 1 ]]; then
  old=$machine/drives/c/TRELMO3
  mkdir -p "$old/DATA"
  "$build_dir/bin/mkcontroller" "$old/GREMP3.EXE" OLD123
  printf 'TRELMO 3.0 security controller (a stand-in: not runnable)\r\n' >"$old/BOSTAR3.EXE"
  printf 'TRELMO 3.0 user manual\r\n' >"$old/TRELMO3.DOC"
  printf '[ONSUCCESS] Welcome to TRELMO 3.0\r\n' >"$old/PREF.INI"
  printf 'OWNER=SUPERVISOR\r\n' >"$old/DATA/USERS.DAT"
  start_lines+=('INSTALL=C:\TRELMO3\BOSTAR3.EXE')
fi
printf '%s\r\n' "${start_lines[@]}" \
  'DEVICE=C:\DOS\SETVER.EXE' \
  'DEVICE=C:\DOS\HIMEM.SYS' \
  'DOS=HIGH' \
  'FILES=30' \
  'BUFFERS=20' \
  'STACKS=9,256' \
  'LASTDRIVE=E' >"$machine/drives/c/CONFIG.SYS"

# Every setting at its default, but DOS 6.22 and the current directory C:\DIST.
"$dospc" settings |
  sed -e 's/^version = .*/version = 6.22/' -e 's/^cwd = .*/cwd = C:\\DIST/' >"$machine/machine.ini"
grep -q '^cwd = C:\\DIST$' "$machine/machine.ini" || { echo "new-machine: could not set dos.cwd" >&2; exit 1; }
if [[ $version3 -eq 1 ]]; then
  "$dospc" --machine "$machine" attrib +R 'C:\TRELMO3\GREMP3.EXE'
  "$dospc" --machine "$machine" attrib +R 'C:\TRELMO3\DATA\USERS.DAT'
fi

echo "Made $machine: C:\\DIST holds the distribution. Run the installer with"
echo "  $dospc --machine $machine INSTALL.EXE"
echo "or boot to the prompt with $dospc --machine $machine and type INSTALL there."
