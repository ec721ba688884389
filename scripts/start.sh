#!/usr/bin/env bash
# Builds Zelvo, installing what is missing, and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
"$root/scripts/build.sh" --target Zelvo
exec "${ZELVO_BUILD_DIR:-$root/build}/app/Zelvo"
