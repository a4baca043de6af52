#!/usr/bin/env bash
# The scripts leave a user's files alone: run-changer.sh and new-machine.sh
# refuse a directory that is not a machine, run.sh keeps an existing
# machine unless --fresh. Every line the scripts print fits 80 columns.
#   tests/scripts/scripts_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
real_build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A build directory of its own (the machine goes into it) that uses the
# real build's binaries and distribution.
build=$tmp/build
mkdir -p "$build"
ln -s "$real_build/bin" "$build/bin"
ln -s "$real_build/dist" "$build/dist"

# Runs a script in $tmp with no terminal; keeps its output in $out. Paths
# are relative to $tmp, as short as a user's build/pc.
run() {
  out=$(cd "$tmp" && BUILD_DIR=build "$@" </dev/null 2>&1)
  status=$?
  local long
  long=$(printf '%s\n' "$out" | awk 'length($0) > 80')
  [[ -z $long ]] || fail "$1 printed lines longer than 80 columns: $long"
}

expect_kept() {  # FILE CONTENT WHAT
  [[ -f $1 && $(cat "$1") == "$2" ]] || fail "$3: $1 is gone or changed"
}

# --- A directory holding a user's file is refused, and keeps the file ------
for script in run-changer.sh new-machine.sh; do
  dir=$tmp/notes
  mkdir -p "$dir"
  echo "my notes" >"$dir/notes.txt"
  run "$src/scripts/$script" --no-build notes
  [[ $status -eq 1 ]] || fail "$script on a user's directory: status $status, want 1 ($out)"
  [[ $out == *"no machine directory"* ]] || fail "$script does not say why it refused: $out"
  expect_kept "$dir/notes.txt" "my notes" "$script"
  [[ $(ls -A "$dir") == notes.txt ]] || fail "$script added to a user's directory: $(ls -A "$dir")"
done

# run-changer.sh replaces a machine: its password is SECRET again.
machine=$tmp/changer-pc
mkdir -p "$machine/drives/c/TRELMO4"
echo "[dos]" >"$machine/machine.ini"
echo "old" >"$machine/drives/c/OLD.TXT"
run "$src/scripts/run-changer.sh" --no-build changer-pc
[[ ! -e $machine/drives/c/OLD.TXT ]] || fail "run-changer.sh kept the old machine's files"
[[ -f $machine/drives/c/TRELMO4/GREMP4.EXE && -f $machine/machine.ini ]] ||
  fail "run-changer.sh did not make the machine: $out"

# --- run.sh: made when missing, kept when there, anew with --fresh --------
pc=$build/pc
run "$src/scripts/run.sh" --no-build
[[ -f $pc/machine.ini && -f $pc/drives/c/DIST/INSTALL.EXE || -f $pc/drives/c/DIST/install.exe ]] ||
  fail "run.sh made no machine: $out"
[[ $out == *"Made a new machine in build/pc"* ]] || fail "run.sh does not say it made the machine: $out"
# The hint comes after the installer's run, where a person can read it.
[[ $(printf '%s\n' "$out" | tail -n 4 | head -n 2) == *"Run the installer again with"*"INSTALL.EXE" ]] ||
  fail "run.sh does not end with the hint: $out"

mkdir -p "$pc/drives/c/TRELMO4"
echo "installed" >"$pc/drives/c/TRELMO4/GREMP4.EXE"
run "$src/scripts/run.sh" --no-build
expect_kept "$pc/drives/c/TRELMO4/GREMP4.EXE" "installed" "run.sh"
[[ $out == *"Kept the machine in build/pc"* ]] || fail "run.sh does not say it kept the machine: $out"

run "$src/scripts/run.sh" --no-build --fresh
[[ ! -e $pc/drives/c/TRELMO4 ]] || fail "run.sh --fresh kept the old installation"
[[ $out == *"Made build/pc anew"* ]] || fail "run.sh --fresh does not say it made the machine anew: $out"

rm -rf "$pc"
mkdir -p "$pc"
echo "mine" >"$pc/notes.txt"
run "$src/scripts/run.sh" --no-build --fresh
[[ $status -eq 1 ]] || fail "run.sh on a user's directory: status $status, want 1"
expect_kept "$pc/notes.txt" "mine" "run.sh --fresh"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all script checks passed"
