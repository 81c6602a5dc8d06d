#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs a program:
#   scripts/run.sh [program [arguments...]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh default
prog=${1:-}
[ $# -gt 0 ] && shift
if [ -z "$prog" ]; then
  for candidate in tavi blixor97 modeshow; do
    if [ -x "build/bin/$candidate" ]; then prog=$candidate; break; fi
  done
fi
if [ -z "$prog" ]; then
  echo "nothing to run yet: no program has been built"
  exit 0
fi
exec "build/bin/$prog" "$@"
