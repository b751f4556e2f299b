#!/usr/bin/env bash
# Builds every target as a user's build does: no sanitizers (so the linker drops unneeded libraries,
# which Debian's compiler does only without -fsanitize), unoptimised to keep it quick. Runs nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_PLAIN_BUILD_DIR:-$top/build-plain}
jobs=${ZT_JOBS:-$(nproc)}
. "$top/scripts/compiler-cache.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O0 "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
