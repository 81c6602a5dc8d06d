#!/usr/bin/env bash
# Makes the README's screenshots again: runs each program headless with an
# input script and writes docs/screenshots/PROGRAM.png (the raw frame, one
# PNG pixel per pixel of the mode). Usage: scripts/screenshots.sh
# (builds the programs first, as run.sh does; PLANOR_BUILD_DIR as there).
# hwshow and bindall only write to the terminal: the README shows their text.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# shoot PROGRAM STDIN SCRIPT [ARGS...]: runs PROGRAM through run.sh, in
# $work for the tools; the script's `shot` writes $out/PROGRAM.png.
shoot() {
  local prog=$1 input=$2 script=$3
  shift 3
  printf '%b' "$script" >"$work/$prog.txt"
  echo "$prog"
  (cd "$work" && printf '%b' "$input" |
    PLANOR_HOST=headless PLANOR_SCRIPT="$work/$prog.txt" PLANOR_SHOTS="$out" \
      "$root/scripts/run.sh" "$prog" "$@" >"$work/$prog.log" 2>&1) ||
    { echo "$prog failed:"; cat "$work/$prog.log"; exit 1; }
  [ -f "$out/$prog.png" ] || { echo "$prog: no screenshot"; exit 1; }
}

# Any key ends these; a few more keys for the ones that wait for several.
keys='key Space\nwait 20\nkey Space\nwait 20\nkey Space\nwait 20\nkey Space\nwait 20\nkey Space\nwait 20\n'
shoot modeshow '8\n' 'wait 10\nmove 130 50\nwait 3\nshot modeshow.png\nkey Esc\n'
shoot fontshow '' 'wait 45\nshot fontshow.png\nkey Space\n'
shoot tutordemo '' 'wait 5\nkey d\nwait 30\nkey Space\nwait 30\nshot tutordemo.png\nkey Space\nwait 5\nkey Esc\n'
shoot bmbench '' "wait 30\nshot bmbench.png\n$keys"
shoot flipshow '' "wait 150\nshot flipshow.png\n$keys"
shoot blixor97 '' 'wait 420\nkey Enter\nwait 280\nkey k\nwait 40\nkeydown Ctrl\nwait 131\nshot blixor97.png\nkeyup Ctrl\nwait 5\nkey Esc\nwait 200\nkey Enter\nwait 30\nkey Space\nwait 420\nkey Esc\n'
cp "$root/tests/e2e/fixtures/pageconv_plasma150x90.gif" "$work/plasma.gif"
shoot pageconv '' 'wait 10\nshot pageconv.png\nkey Space\n' 1 320 plasma
# tavi: the plasma GIF loaded (L, G, the name), a colour picked in the strip.
shoot tavi '' 'wait 40\nkey L\nkey G\ntype "plasma"\nkey Enter\nwait 30\nclick left 268 45\nwait 3\nmove 150 120\nwait 3\nshot tavi.png\nkey Esc\n'
echo "written to $out"
