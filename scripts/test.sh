#!/usr/bin/env bash
# Builds everything (installing what is missing) and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${PLANOR_PRESET:-default}
scripts/setup.sh "$preset"
ctest --preset "$preset" -j"$(nproc)"
