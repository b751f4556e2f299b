#!/usr/bin/env bash
# Builds the tool set and starts the host program on the simulated sensor. Without arguments it
# opens the all-format viewer with its live preview, in a work folder beside the build (the viewer's
# base folder: start-up register file, captured images).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
work="$build/viewer-work"
mkdir -p "$work"
cp -r "$top/data/viewer/." "$work/"
cd "$work"
if [ "$#" -eq 0 ]; then
  set -- --open ZTAllFormatView
fi
exec "$build/bin/zthost" "$@"
