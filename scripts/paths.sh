# Sourced by the scripts: paths as the user means them. A relative path on
# the command line or in BUILD_DIR counts from where the script was started
# (the scripts then work from the repository's root); messages show a path
# relative to that place again, so that it can be typed as shown.
here=$PWD
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The absolute form of a path the user gave.
from_here() { if [[ $1 == /* ]]; then printf '%s\n' "$1"; else printf '%s\n' "$here/$1"; fi; }
# A path for a message: relative to where the script was started when it lies below it.
shown() { if [[ $1 == "$here"/* ]]; then printf '%s\n' "${1#"$here"/}"; else printf '%s\n' "$1"; fi; }
# True when DIR exists and is not a machine directory (no machine.ini):
# then it may hold a user's files, and no script deletes it.
not_a_machine() { [[ -e $1 && ! -f $1/machine.ini ]]; }
# The refusal, in two lines of at most 80 columns for short paths.
refuse_dir() {  # SCRIPT DIR
  echo "$1: not touching $(shown "$2"):" >&2
  echo "it exists and is no machine directory (it has no machine.ini)" >&2
  exit 1
}

if [[ -n ${BUILD_DIR:-} ]]; then build_dir=$(from_here "$BUILD_DIR"); else build_dir=$root/build; fi
cd "$root"
