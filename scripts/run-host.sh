#!/usr/bin/env bash
# Builds the tool set and starts the host program on the simulated sensor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exec "$build/bin/zthost" "$@"
