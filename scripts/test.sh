#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh              build/ (optimised, with debug info)
#   scripts/test.sh --sanitize   build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DTRELMO_SANITIZE=ON -DTRELMO_BENCH=OFF)
  # A sanitizer report ends the process with an error, so the test fails.
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:exitcode=99
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=98
  # print_suppressions=0: a matched suppression prints no statistics on stderr,
  # which the tests read as the program's own.
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
