# Sourced by the build scripts: sets `launcher` to the CMake options that compile through ccache when
# it is installed. Paths below the checkout are hashed relative to it, so every clone shares the cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=true
fi
