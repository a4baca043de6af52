#!/usr/bin/env bash
# The main job: builds the suite and its distribution and runs the installer
# on the virtual PC in $BUILD_DIR/pc (BUILD_DIR default build/) in this
# terminal.
#   scripts/run.sh [--fresh] [--no-build]
# An existing machine is kept (the suite installed on it and its password
# stay) and the installer runs on it again; the machine is made only when
# there is none, or anew with --fresh (drive C with a DOS 6.22 CONFIG.SYS,
# the distribution in C:\DIST, the current directory there).
set -euo pipefail
source "$(dirname "$0")/paths.sh"

fresh=0
build=1
for a in "$@"; do
  case $a in
    --fresh) fresh=1 ;;
    --no-build) build=0 ;;
    *) echo "usage: scripts/run.sh [--fresh] [--no-build]" >&2; exit 2 ;;
  esac
done
machine=$build_dir/pc
dospc=$build_dir/bin/dospc
m=$(shown "$machine")

if not_a_machine "$machine"; then refuse_dir run "$machine"; fi
if [[ $fresh -eq 1 || ! -e $machine ]]; then
  if [[ -e $machine ]]; then what="Made $m anew"; else what="Made a new machine in $m"; fi
  opts=(--quiet)
  [[ $build -eq 1 ]] || opts+=(--no-build)
  BUILD_DIR=$build_dir scripts/new-machine.sh "${opts[@]}" "$machine"
else
  what="Kept the machine in $m (--fresh makes it anew)"
  [[ $build -eq 0 ]] || BUILD_DIR=$build_dir scripts/build.sh
fi
echo "$what."
echo "Running the installer..."

# The terminal belongs to the machine while it runs: what to type next is
# said after the run, where it stays readable.
status=0
"$dospc" --machine "$machine" INSTALL.EXE || status=$?
echo "$what."
echo "Run the installer again with"
echo "  $(shown "$dospc") --machine $m INSTALL.EXE"
echo "and boot the machine with"
echo "  $(shown "$dospc") --machine $m boot"
exit "$status"
