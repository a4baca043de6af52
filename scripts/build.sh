#!/usr/bin/env bash
# Builds what a machine needs: the suite, its distribution, dospc and the
# controller file maker, in $BUILD_DIR (default build/), after installing
# the Debian packages the build needs.
#   scripts/build.sh [TARGET...]   (default: distribution dospc mkcontroller)
set -euo pipefail
source "$(dirname "$0")/paths.sh"
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(distribution dospc mkcontroller command)

scripts/install-deps.sh
echo "Building in $(shown "$build_dir") (a few minutes the first time)..."
mkdir -p "$build_dir"
log=$build_dir/build.log
# The build's own output goes to a log; on failure its end is shown.
if ! { cmake -S . -B "$build_dir" &&
       cmake --build "$build_dir" -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "The build failed; the whole log is $(shown "$log")." >&2
  exit 1
fi
