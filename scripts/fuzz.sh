#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER OPTIONS...]
#   scripts/fuzz.sh machine_ini 600 -runs=10000000
# TARGET is a file of tests/fuzz/ without .cpp. The target is built with
# clang in build-fuzz/; the search starts from the committed corpus
# (tests/fuzz/corpus/TARGET/) and keeps what it finds in
# build-fuzz/corpus/TARGET/. A report leaves the input as
# build-fuzz/crash-*; copy it into tests/fuzz/corpus/TARGET/ with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [LIBFUZZER OPTIONS...]" >&2
  echo "targets: $(cd tests/fuzz && ls *.cpp | grep -v -e replay_main -e fuzz_machine | sed 's/\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
if [ ! -f "tests/fuzz/$target.cpp" ]; then
  echo "$0: no fuzz target tests/fuzz/$target.cpp" >&2
  exit 2
fi
scripts/install-deps.sh --fuzz
dir=build-fuzz
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTRELMO_FUZZ=ON \
  -DTRELMO_BENCH=OFF >/dev/null
cmake --build "$dir" --target "fuzz_$target" -j"${FUZZ_JOBS:-4}"
mkdir -p "$dir/corpus/$target" "$dir/artifacts/$target"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec "$dir/bin/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="$dir/artifacts/$target/" \
  -print_final_stats=1 "$@" "$dir/corpus/$target" "tests/fuzz/corpus/$target"
