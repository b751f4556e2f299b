#!/usr/bin/env bash
# Builds every target as a user's build does: no sanitizers and linked with --as-needed, as Debian's
# GCC links without -fsanitize (the linker drops a library nothing before it has asked for), and
# unoptimised to keep it quick. Runs nothing. It compiles with Clang, which does not add --as-needed
# itself, so that CI, whose sanitizer build uses GCC, checks both compilers on every run; CC and CXX
# choose another (CC=gcc CXX=g++), built in a folder of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cc=${CC:-clang}
cxx=${CXX:-clang++}
build=${ZT_PLAIN_BUILD_DIR:-$top/build-plain-${cc##*/}}
jobs=${ZT_JOBS:-$(nproc)}
. "$top/scripts/compiler-cache.sh"
link=-Wl,--as-needed
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O0 \
  "-DCMAKE_C_COMPILER=$cc" "-DCMAKE_CXX_COMPILER=$cxx" "-DCMAKE_EXE_LINKER_FLAGS=$link" \
  "-DCMAKE_SHARED_LINKER_FLAGS=$link" "-DCMAKE_MODULE_LINKER_FLAGS=$link" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
