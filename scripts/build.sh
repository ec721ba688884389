#!/usr/bin/env bash
# Configures and builds into build/ (or $ZELVO_BUILD_DIR); extra arguments go to the build, such as
# "--target Zelvo". The start and the test command share one configuration, so neither undoes the
# other's work: the tests are configured in whenever GoogleTest is installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
