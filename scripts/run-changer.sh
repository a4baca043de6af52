#!/usr/bin/env bash
# Builds the suite, makes a fresh virtual PC and runs the password changer
# on it in this terminal. The machine's controller file holds the password
# SECRET (type it as the current password, then a new one twice).
#   scripts/run-changer.sh [--no-build] [MACHINE_DIR]
# MACHINE_DIR (default $BUILD_DIR/demo-machine, BUILD_DIR default build) is
# made anew; an existing directory is replaced only when it is a machine
# (has machine.ini), anything else there is left alone.
set -euo pipefail
source "$(dirname "$0")/paths.sh"

build=1
if [[ ${1:-} == --no-build ]]; then
  build=0
  shift
fi
if [[ $# -gt 1 || ${1:-} == -* ]]; then
  echo "usage: scripts/run-changer.sh [--no-build] [MACHINE_DIR]" >&2
  exit 2
fi
if [[ $# -eq 1 ]]; then machine=$(from_here "$1"); else machine=$build_dir/demo-machine; fi
# Checked before the build, so that a wrong directory costs nothing.
if not_a_machine "$machine"; then refuse_dir run-changer "$machine"; fi

[[ $build -eq 0 ]] || BUILD_DIR=$build_dir scripts/build.sh kivret4 dospc mkcontroller
dospc=$build_dir/bin/dospc
for f in "$dospc" "$build_dir/bin/kivret4" "$build_dir/bin/mkcontroller"; do
  [[ -e $f ]] || { echo "run-changer: $(shown "$f") is missing; build first" >&2; exit 1; }
done

if [[ -e $machine ]]; then rm -rf "$machine"; fi
mkdir -p "$machine/drives/c/TRELMO4"
"$dospc" settings >"$machine/machine.ini"
"$build_dir/bin/mkcontroller" "$machine/drives/c/TRELMO4/GREMP4.EXE" SECRET
cp "$build_dir/bin/kivret4" "$machine/drives/c/TRELMO4/KIVRET4.EXE"
exec "$dospc" --machine "$machine" 'C:\TRELMO4\KIVRET4.EXE'
