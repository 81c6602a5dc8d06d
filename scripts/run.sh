#!/usr/bin/env bash
# Builds what running needs and starts a program, from any folder:
#   scripts/run.sh [program [arguments...]]
# Without a program it starts the editor tavi, else the game blixor97, else
# modeshow, whichever is built first in that order.
#
# The first run installs the missing Debian packages and configures build/;
# every run then builds the programs and their data (the `programs` target:
# no tests, no benchmarks; scripts/test.sh builds those).
#
# Where a program runs: the demos and the game read their data files from
# the current folder, so they run in build/bin, where those files are built;
# an argument naming a file in the folder run.sh was called from is passed on
# as its full path. The tools and the editor work on the caller's own files
# (bindall's masks, pageconv's pictures, the editor's pictures and palette),
# so they run in the caller's folder.
#
# PLANOR_BUILD_DIR: an already configured build folder to use instead of build/.
set -euo pipefail
if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  echo "usage : scripts/run.sh [program [arguments...]]   (PROGRAM --help shows a program's usage)"
  exit 0
fi
caller=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PLANOR_BUILD_DIR:-$root/build}

# Builds the programs, quietly when there is nothing to do.
build_programs() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ -n "${PLANOR_BUILD_DIR:-}" ]; then
      echo "run.sh: PLANOR_BUILD_DIR=$PLANOR_BUILD_DIR is not a configured build folder" >&2
      exit 2
    fi
    "$root/scripts/setup.sh" default programs >&2
  else
    cmake --build "$build" --target programs 2>&1 |
      { grep -v -E '^(ninja: no work to do\.|\[0/[0-9]+\] Re-checking globbed directories\.\.\.)$' || true; } >&2
  fi
}
if ! build_programs; then
  echo "run.sh: the build failed (its messages are above)" >&2
  exit 1
fi

prog=${1:-}
[ $# -gt 0 ] && shift
if [ -z "$prog" ]; then
  for candidate in tavi blixor97 modeshow; do
    if [ -x "$build/bin/$candidate" ]; then prog=$candidate; break; fi
  done
fi
if [ -z "$prog" ]; then
  echo "run.sh: nothing to run yet: no program has been built" >&2
  exit 2
fi
if [[ "$prog" == */* ]] || [ ! -x "$build/bin/$prog" ] || [ -d "$build/bin/$prog" ]; then
  echo "run.sh: no program \"$prog\"; the programs are:" \
    "$(cd "$build/bin" && find . -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort | tr '\n' ' ')" >&2
  exit 2
fi

case "$prog" in
  pageconv | bindall | tavi) exec "$build/bin/$prog" "$@" ;;
esac
args=()
for a in "$@"; do
  if [ -n "$a" ] && [ -f "$caller/$a" ] && [ "${a:0:1}" != / ]; then args+=("$caller/$a"); else args+=("$a"); fi
done
cd "$build/bin"
exec "./$prog" ${args[@]+"${args[@]}"}
