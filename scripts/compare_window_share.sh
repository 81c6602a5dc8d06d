#!/usr/bin/env bash
# Two builds of a program compared by the share of a core each uses in the
# window, in alternating rounds: the share moves from run to run by more
# than most changes move it, and alternating spreads the machine's moods
# over both. Each run has an X server of its own (xvfb-run, pinned to core
# 12); the program runs on core 13 and is measured by scripts/idle_cpu.sh.
# Run it in the folder that holds the programs' data (build/bin), e.g.:
#   cp build/bin/fontshow /tmp/fontshow-old   # before the change
#   cd build/bin && ../../scripts/compare_window_share.sh /tmp/fontshow-old ./fontshow
# Usage: compare_window_share.sh OLD NEW [rounds] [seconds] [line for standard input]
set -euo pipefail
if (($# < 2)); then
    echo "usage: compare_window_share.sh OLD NEW [rounds] [seconds] [line for standard input]" >&2
    exit 2
fi
old=$1; new=$2; rounds=${3:-5}; seconds=${4:-10}; input=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
for bin in "$old" "$new"; do
    [[ -x $bin ]] || { echo "compare_window_share.sh: $bin is not a program" >&2; exit 2; }
done
if ! [[ $rounds =~ ^[1-9][0-9]*$ && $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "compare_window_share.sh: rounds and seconds are whole numbers from 1" >&2
    exit 2
fi
command -v xvfb-run >/dev/null || { echo "compare_window_share.sh: xvfb-run is not installed" >&2; exit 2; }

share() {
    taskset -c 12 xvfb-run -a -s "-screen 0 1280x1024x24" \
        taskset -c 13 "$here/idle_cpu.sh" "$1" "$input" 3 "$seconds" | sed -n 's/.*: \([0-9.]*\) % of a core.*/\1/p'
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

olds=() news=()
for ((r = 1; r <= rounds; ++r)); do
    a=$(share "$old"); b=$(share "$new")
    [[ -n $a && -n $b ]] || { echo "compare_window_share.sh: a run gave no figure" >&2; exit 1; }
    olds+=("$a"); news+=("$b")
    echo "round $r: old $a %, new $b %"
done
echo "median: old $(printf '%s\n' "${olds[@]}" | median) %, new $(printf '%s\n' "${news[@]}" | median) %"
