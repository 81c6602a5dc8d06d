#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour
# sanitizers) and runs each for a bounded time on a scratch copy of its seed
# corpus. Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    { echo "installing $p"; apt-get install -y -q "$p"; }
done
cmake -S . -B build-fuzz -G Ninja -DPLANOR_FUZZ=ON -DPLANOR_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
targets=$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
cmake --build build-fuzz --target $targets
status=0
for t in $targets; do
  seeds=fuzz/corpus/${t%_fuzz}
  scratch=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$scratch"/
  echo "== $t for ${seconds}s"
  if ! build-fuzz/bin/$t -max_total_time="$seconds" -print_final_stats=1 "$scratch" 2>build-fuzz/$t.log; then
    echo "$t FAILED: see build-fuzz/$t.log"; status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build-fuzz/$t.log || true
  rm -rf "$scratch"
done
exit $status
