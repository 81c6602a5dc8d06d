#!/usr/bin/env bash
# Idle cost of blixor97 in the window, paused, by hand (needs a display):
#   xvfb-run -a -s "-screen 0 1280x1024x24" tests/manual/blixor97_idle.sh [build]
# Starts the game from a copy of build/bin's data, presses Enter and P with
# xdotool, saves a screenshot (F12) to show the pause, and reports the CPU
# share of the process over 10 s from /proc/PID/stat; then resumes and
# reports the share while playing.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
command -v xdotool >/dev/null || { echo "blixor97_idle: xdotool is needed" >&2; exit 2; }
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
cp "$build/bin/PALETTE.SCR" "$build/bin/BLIXOR97.DAT" "$dir"
cd "$dir"
PLANOR_HOST=sdl "$build/bin/blixor97" >game.log 2>&1 &
pid=$!
sleep 3
win=$(xdotool search --pid "$pid" | head -1)
tck=$(getconf CLK_TCK)
share() {  # CPU share of the game over 10 s, in percent
    local t0 t1 s0 s1
    t0=$(awk '{print $14 + $15}' "/proc/$pid/stat"); s0=$(date +%s.%N)
    sleep 10
    t1=$(awk '{print $14 + $15}' "/proc/$pid/stat"); s1=$(date +%s.%N)
    echo "scale=2; ($t1 - $t0) * 100 / $tck / ($s1 - $s0)" | bc
}
xdotool key --window "$win" Return; sleep 4
xdotool key --window "$win" p; sleep 2
xdotool key --window "$win" F12; sleep 1
echo "paused:  $(share) % of a core ($(ls "$dir"/*.png 2>/dev/null | head -1 || echo 'no screenshot'))"
xdotool key --window "$win" p; sleep 2
echo "playing: $(share) % of a core"
