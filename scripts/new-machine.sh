#!/usr/bin/env bash
# Makes a fresh virtual PC with the suite's distribution on it: drive C with
# the command interpreter C:\COMMAND.COM, a DOS 6.22 CONFIG.SYS of a few
# ordinary lines and an AUTOEXEC.BAT, the distribution in C:\DIST, and
# C:\DIST as the current directory of every program started there (and of
# the prompt after a boot).
#   scripts/new-machine.sh [--no-build] [--version3] [--quiet] MACHINE_DIR
# Builds first (in $BUILD_DIR, default build/) unless --no-build; --quiet
# leaves out the closing hint (for scripts that say their own).
# --version3 adds an installation of version 3: the tree C:\TRELMO3 (with
# read-only files) whose controller file holds the password OLD123, and its
# start line in CONFIG.SYS. An existing MACHINE_DIR is replaced only when it
# is a machine (has machine.ini); anything else there is left alone.
set -euo pipefail
source "$(dirname "$0")/paths.sh"

build=1
version3=0
quiet=0
while [[ ${1:-} == --* ]]; do
  case $1 in
    --no-build) build=0 ;;
    --version3) version3=1 ;;
    --quiet) quiet=1 ;;
    *) echo "new-machine: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [[ $# -ne 1 ]]; then
  echo "usage: scripts/new-machine.sh [--no-build] [--version3] [--quiet] MACHINE_DIR" >&2
  exit 2
fi
machine=$(from_here "$1")
# Checked before the build, so that a wrong directory costs nothing.
if not_a_machine "$machine"; then refuse_dir new-machine "$machine"; fi

if [[ $build -eq 1 ]]; then
  BUILD_DIR=$build_dir scripts/build.sh
fi
dist=$build_dir/dist
dospc=$build_dir/bin/dospc
for f in "$dist/install.exe" "$dospc" "$build_dir/bin/mkcontroller" "$build_dir/bin/command"; do
  [[ -e $f ]] || { echo "new-machine: $(shown "$f") is missing; build first" >&2; exit 1; }
done

if [[ -e $machine ]]; then rm -rf "$machine"; fi
# Drive C with an ordinary DOS 6.22 CONFIG.SYS, the distribution in C:\DIST,
# machine.ini with DOS 6.22 and C:\DIST current (docs/dospc.md, dospc new).
DOSPC_DIST=$dist "$dospc" --machine "$machine" new >/dev/null
cp "$build_dir/bin/command" "$machine/drives/c/COMMAND.COM"
# What the interpreter runs when the machine boots.
printf '%s\r\n' '@ECHO OFF' 'PROMPT $P$G' 'PATH C:\DOS' 'CD \DIST' >"$machine/drives/c/AUTOEXEC.BAT"

if [[ $version3 -eq 1 ]]; then
  old=$machine/drives/c/TRELMO3
  mkdir -p "$old/DATA"
  "$build_dir/bin/mkcontroller" "$old/GREMP3.EXE" OLD123
  printf 'TRELMO 3.0 security controller (a stand-in: not runnable)\r\n' >"$old/BOSTAR3.EXE"
  printf 'TRELMO 3.0 user manual\r\n' >"$old/TRELMO3.DOC"
  printf '[ONSUCCESS] Welcome to TRELMO 3.0\r\n' >"$old/PREF.INI"
  printf 'OWNER=SUPERVISOR\r\n' >"$old/DATA/USERS.DAT"
  # Its start line comes first in CONFIG.SYS.
  config=$machine/drives/c/CONFIG.SYS
  { printf 'INSTALL=C:\\TRELMO3\\BOSTAR3.EXE\r\n'; cat "$config"; } >"$config.new"
  mv "$config.new" "$config"
  "$dospc" --machine "$machine" attrib +R 'C:\TRELMO3\GREMP3.EXE'
  "$dospc" --machine "$machine" attrib +R 'C:\TRELMO3\DATA\USERS.DAT'
fi

if [[ $quiet -eq 0 ]]; then
  echo "Made $(shown "$machine"): C:\\DIST holds the distribution."
  echo "Run the installer with"
  echo "  $(shown "$dospc") --machine $(shown "$machine") INSTALL.EXE"
  echo "or boot to the prompt with $(shown "$dospc") --machine $(shown "$machine") and type INSTALL."
fi
