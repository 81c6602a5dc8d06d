#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers) and runs every one of them for a bounded time, each on a
# scratch copy of its seed corpus (fuzz/corpus/NAME), several at once.
#
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
#   PLANOR_FUZZ_JOBS   targets run at the same time (default 4)
# Each target's log is build-fuzz/NAME.log; a crash input is kept as
# build-fuzz/NAME-crash-*. The exit code is 1 if any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${PLANOR_FUZZ_JOBS:-4}
case $seconds in '' | *[!0-9]*) echo "fuzz.sh: seconds must be a whole number, not '$seconds'" >&2; exit 2 ;; esac
case $jobs in '' | *[!0-9]* | 0) echo "fuzz.sh: PLANOR_FUZZ_JOBS must be 1 or more, not '$jobs'" >&2; exit 2 ;; esac

for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    { echo "installing $p"; apt-get install -y -q "$p"; }
done
cmake -S . -B build-fuzz -G Ninja -DPLANOR_FUZZ=ON -DPLANOR_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
if [ $# -gt 0 ]; then targets="$*"; else targets=$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//'); fi
cmake --build build-fuzz -j6 --target $targets

# Leaks inside the system's display libraries are not ours; our own still fail.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"

# Runs one target; its summary lines go to build-fuzz/NAME.result.
run_one() {
  local t=$1 seeds=fuzz/corpus/${1%_fuzz} scratch status=ok lsan=$LSAN_OPTIONS
  scratch=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$scratch"/
  # A target that uses a library with leaks of its own names them in fuzz/NAME.supp.
  [ -f "fuzz/${t%_fuzz}.supp" ] && lsan="suppressions=$PWD/fuzz/${t%_fuzz}.supp:print_suppressions=0"
  if ! LSAN_OPTIONS=$lsan build-fuzz/bin/$t -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build-fuzz/$t-" "$scratch" >build-fuzz/$t.log 2>&1; then
    status=FAILED
  fi
  {
    echo "== $t: $status after ${seconds}s (log build-fuzz/$t.log)"
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build-fuzz/$t.log || true
  } >build-fuzz/$t.result
  rm -rf "$scratch"
}

pids=()
for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "starting $t for ${seconds}s"
  run_one "$t" &
  pids+=($!)
done
wait "${pids[@]}" || true

status=0
for t in $targets; do
  cat build-fuzz/$t.result
  grep -q ": FAILED" build-fuzz/$t.result && status=1
done
exit $status
