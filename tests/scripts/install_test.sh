#!/usr/bin/env bash
# cmake --install into a temporary prefix, then the installed dospc alone:
# it finds the distribution under PREFIX/share/dospc, makes a machine and
# runs the installer on it, and boots it to the interpreter's prompt; the man page names every option of the help,
# and the bash completion completes options, subcommands and settings.
#   tests/scripts/install_test.sh BUILD_DIR HAVE_MAN(0|1)
set -uo pipefail
build=$1
have_man=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
prefix=$tmp/prefix

out=$(cmake --install "$build" --prefix "$prefix" 2>&1) || { echo "cmake --install failed: $out"; exit 1; }
expected=(bin/dospc share/dospc/dist/install.exe share/dospc/dist/gremp4.exe share/doc/dospc/README.md
          share/doc/dospc/dospc.md share/bash-completion/completions/dospc libexec/dospc/command)
[[ $have_man -eq 1 ]] && expected+=(share/man/man1/dospc.1)
for f in "${expected[@]}"; do
  [[ -f $prefix/$f ]] || fail "not installed: $f"
done

# The installed launcher, away from the build tree and its distribution.
unset DOSPC_DIST
dospc=$prefix/bin/dospc
out=$("$dospc" --machine "$tmp/pc" new 2>&1) || fail "dospc new: $out"
[[ $out == *"from $prefix/share/dospc/dist"* ]] || fail "dospc new did not take the installed distribution: $out"
out=$("$dospc" --machine "$tmp/pc" --headless --keys '{wait}{Esc}' --trace "$tmp/trace.jsonl" \
      --screen "$tmp/screen.txt" INSTALL.EXE 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "the installer from the installed tree: status $status: $out"
grep -q '"ev":"start","program":"INSTALL.EXE"' "$tmp/trace.jsonl" || fail "no start of INSTALL.EXE in the trace"
grep -q 'Installation Aborted' "$tmp/screen.txt" || fail "the installer's abort screen is not shown: $(head -5 "$tmp/screen.txt")"

# A boot of the same machine ends at the prompt of the installed interpreter.
out=$("$dospc" --machine "$tmp/pc" --headless --keys '{wait}VER{Enter}{wait}EXIT{Enter}' \
      --screen "$tmp/boot.txt" 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "the boot of the installed tree: status $status: $out"
grep -qF 'C:\>VER' "$tmp/boot.txt" || fail "no prompt after the boot: $(head -8 "$tmp/boot.txt")"
grep -q 'Bad or missing' "$tmp/boot.txt" && fail "the boot found no interpreter: $(head -8 "$tmp/boot.txt")"
grep -q 'DOS Version 6.22' "$tmp/boot.txt" || fail "VER gave no version line: $(head -12 "$tmp/boot.txt")"

# The man page says what the help says: every option of the help is in it.
if [[ $have_man -eq 1 ]]; then
  man_text=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' "$prefix/share/man/man1/dospc.1")
  options=$("$dospc" --help | grep -E '^  -' | grep -oE -- '--?[a-z]+' | sort -u)
  [[ -n $options ]] || fail "the help lists no options"
  for o in $options; do
    grep -qF -- "$o" <<<"$man_text" || fail "the man page lacks $o"
  done
  for sub in boot attrib new settings; do
    grep -qE "^\.?(TP|B)?.*\b$sub\b" <<<"$man_text" || fail "the man page lacks $sub"
  done
fi

# The completion, as bash calls it.
source "$prefix/share/bash-completion/completions/dospc"
complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  read -ra COMP_WORDS <<<"$1"
  COMP_WORDS[0]=$dospc
  COMP_CWORD=${#COMP_WORDS[@]}
  COMPREPLY=()
  _dospc
  printf '%s\n' "${COMPREPLY[*]}"
}
check_completion() {  # LINE WANT
  local got
  got=$(complete_line "$1")
  [[ $got == "$2" ]] || fail "completion of '$1': got '$got', want '$2'"
}
check_completion "dospc --rec" "--record"
check_completion "dospc --headless --keys x set" "settings"
check_completion "dospc --set clock.mo" "clock.mode="
check_completion "dospc --set clock.mode=" "auto real virtual"
check_completion "dospc --set=bios.restart=re" "reset return"
check_completion "dospc --set display.adapter=ega" "ega ega64 egamono"
check_completion "dospc attrib +" "+R +H +S +A"

if [[ $failures -gt 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all install checks passed"
