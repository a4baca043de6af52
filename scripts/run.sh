#!/usr/bin/env bash
# The main job: builds the suite and its distribution, makes a fresh virtual
# PC in build/pc (drive C with a DOS 6.22 CONFIG.SYS, the distribution in
# C:\DIST, the current directory there) and runs the installer on it in this
# terminal. Run the installer again with:
#   build/bin/dospc --machine build/pc INSTALL.EXE
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/new-machine.sh build/pc
exec build/bin/dospc --machine build/pc INSTALL.EXE
