#!/usr/bin/env bash
# Builds the capture engine's and the viewer's tests with ThreadSanitizer and runs them: the frame
# thread, the UI thread and the hand-over between them. Other test programs can be named as
# arguments (their CMake target names).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_BUILD_DIR:-$top/build-tsan}
jobs=${ZT_JOBS:-$(nproc)}
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(lumera_engine_test lumera_viewer_test)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_TSAN=ON -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${programs[@]}"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=offscreen
cd "$build"
labels=$(IFS='|'; echo "^(${programs[*]})\$")
ctest -j "$jobs" --output-on-failure --timeout 300 -L "$labels"
