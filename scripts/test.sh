#!/usr/bin/env bash
# Builds Zelvo and its tests, installing what is missing, and runs every test (no display needed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" test
"$root/scripts/build.sh" -DZELVO_TESTS=ON
cd "$build"
ctest --output-on-failure -j "$(nproc)"
