#!/usr/bin/env bash
# Builds Zelvo and its tests, installing what is missing, and runs every test (no display needed);
# then builds the core's tests with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of
# their own ($ZELVO_BUILD_DIR-asan) and runs them again, failing on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVO_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" test
"$root/scripts/build.sh" -DZELVO_TESTS=ON
(cd "$build" && ctest --output-on-failure -j "$(nproc)")

sanitized=${build%/}-asan
ZELVO_BUILD_DIR=$sanitized "$root/scripts/build.sh" -DZELVO_TESTS=ON -DZELVO_SANITIZE=ON \
    --target core_tests
# Findings are written to files, so one in a process a test starts (the copy's child, a death
# test's) fails the run as well, whatever that test made of the process's end.
reports=$sanitized/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
status=0
ASAN_OPTIONS="log_path=$reports/asan" UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1" \
    ctest --test-dir "$sanitized" -L '^core$' --output-on-failure -j "$(nproc)" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
    cat "$reports"/*
    echo "The sanitizers reported the findings above." >&2
    status=1
fi
exit $status
