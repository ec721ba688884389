#!/usr/bin/env bash
# Configures and builds into build/ (or $ZELVO_BUILD_DIR). Leading -D arguments go to the
# configuration, the rest to the build, such as "--target Zelvo".
#
# The start and the test command share one configuration, so neither undoes the other's work. An
# option given here stays in the build folder's cache until it is given again: the test command
# turns the tests on, and the start command gives no option at all, so it builds its one target
# in the folder as it finds it, configured with the tests or (before any test run) without them and
# without GoogleTest. Were the start command to turn the tests off, every start after a test run
# and every test run after a start would configure anew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$root/build}
configure=()
while [ $# -gt 0 ] && [[ $1 == -D* ]]; do
    configure+=("$1")
    shift
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
