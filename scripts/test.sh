#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs all tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_BUILD_DIR:-$top/build-asan}
jobs=${ZT_JOBS:-$(nproc)}
. "$top/scripts/compiler-cache.sh"
# -O1 and line tables only: what the sanitizers need for speed and readable stacks, at a fraction of
# the compile time of -O2 with full debug information.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_SANITIZE=ON \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
# The sanitizer runtime of GCC 12 guesses the bounds of a dynamically loaded library's thread-local
# block from the bytes before it: when the block starts 16 bytes into a page it takes heap header bytes
# for an address and the leak check at exit crashes. Without that guess the blocks are still scanned
# through the thread's own table, so what they point to is not reported as leaked.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/.ci/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest -j "$jobs" --output-on-failure --timeout 300 "$@"
