#!/usr/bin/env bash
# Share of a core a program uses while it waits in the window.
# Run it under a display, e.g.:
#   xvfb-run -a -s "-screen 0 1280x1024x24" scripts/idle_cpu.sh build/bin/modeshow 8
# Usage: scripts/idle_cpu.sh PROGRAM [line for its standard input] [settle s] [measure s]
# The program starts with the line on its standard input, runs for the
# settle time, and the CPU time it uses over the measured time (from
# /proc/PID/stat) is printed as a share of one core; then it is ended.
bin=$1; input=$2; settle=${3:-3}; measure=${4:-10}
tick=$(getconf CLK_TCK)
printf '%s\n' "$input" | "$bin" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
read -r a b < <(awk '{print $14, $15}' /proc/$pid/stat)
t0=$(date +%s.%N)
sleep "$measure"
read -r c d < <(awk '{print $14, $15}' /proc/$pid/stat)
t1=$(date +%s.%N)
kill $pid
echo "$(basename $bin): $(echo "scale=2; 100*(($c+$d)-($a+$b))/$tick/($t1-$t0)" | bc) % of a core over $(echo "scale=1; ($t1-$t0)/1"|bc) s"
