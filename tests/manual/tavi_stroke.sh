#!/usr/bin/env bash
# Painting with the mouse in the window, by hand (needs a display, xdotool,
# ImageMagick and python3):
#   xvfb-run -a -s "-screen 0 1280x1024x24" tests/manual/tavi_stroke.sh build/bin 19
# Starts tavi (PLANOR_SCALE=3, so 1 frame pixel is 3 window pixels across),
# picks a colour from the strip, holds the left button and moves the pointer
# 36 times one zoom cell (4 frame pixels) to the right, DELAY ms apart, then
# saves the raw frame (F12) and counts the painted cells of that row. All 37
# cells painted show as 36: the last lies under the pointer.
bin=$(cd "$1" && pwd); delay=${2:-19}
dir=$(mktemp -d); trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir"
PLANOR_SCALE=3 PLANOR_SHOTS="$dir" SDL_AUDIODRIVER=dummy "$bin/tavi" >/dev/null 2>&1 &
pid=$!
sleep 3
win=$(xdotool search --sync --pid $pid | head -1)
xdotool mousemove --window "$win" 900 72 click 1; sleep 0.5   # a colour of the strip
xdotool mousemove --window "$win" 6 60; sleep 0.5             # cell 0 of zoom row 4
xdotool mousedown 1
xdotool $(for i in $(seq 1 36); do echo "mousemove_relative -- 12 0 sleep $(echo "scale=3; $delay/1000" | bc)"; done)
xdotool mouseup 1; sleep 0.5
xdotool key --window "$win" F12; sleep 0.5
convert "$dir"/tavi-000.png rgb:- | python3 -c '
import sys
raw = sys.stdin.buffer.read(); w = 320; y = 18
px = lambda x: raw[(y * w + x) * 3:(y * w + x) * 3 + 3]
colour = px(2)
print("painted cells:", sum(px(4 * c + 2) == colour for c in range(60)), "of 37")'
