#!/usr/bin/env bash
# The paused game's cost in the window: starts blixor97 from a folder that
# holds it and its files (build/bin), takes it from the title into a game,
# pauses it (P) and reads the process's CPU time over 10 s, then over 5 s of
# play. Needs a display, xdotool and bc; without a desktop:
#   xvfb-run -a -s "-screen 0 1280x1024x24" tests/manual/game_paused_idle.sh build/bin
cd "$1"
SDL_AUDIODRIVER=dummy ./blixor97 >/dev/null 2>&1 &
pid=$!
sleep 3
win=$(xdotool search --sync --pid $pid | head -1)
xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus $win
sleep 5            # the title sequence: 100 + 201 retraces, the fade
xdotool key --window $win Return
sleep 6            # the game starts: LETSGO, the energy refill
xdotool key --window $win p
sleep 2
ticks() { awk '{print $14 + $15}' /proc/$pid/stat; }
t0=$(ticks); s0=$(date +%s.%N)
sleep 10
t1=$(ticks); s1=$(date +%s.%N)
hz=$(getconf CLK_TCK)
echo "paused: $(echo "($t1 - $t0) / $hz / ($s1 - $s0) * 100" | bc -l | cut -c1-5) % of a core over $(echo "$s1 - $s0" | bc | cut -c1-5) s"
t0=$(ticks); s0=$(date +%s.%N)
xdotool key --window $win p
sleep 5
t1=$(ticks); s1=$(date +%s.%N)
echo "playing: $(echo "($t1 - $t0) / $hz / ($s1 - $s0) * 100" | bc -l | cut -c1-5) % of a core over $(echo "$s1 - $s0" | bc | cut -c1-5) s"

kill $pid
