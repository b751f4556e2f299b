#!/usr/bin/env bash
# Installs the Debian 12 packages the build, tests and benchmarks need (only those missing).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  clang  # CI's plain build compiles with it, the sanitizer build with GCC
  ccache  # used by the build scripts when present: a warm machine rebuilds only what changed
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libxcb1-dev  # asks the window manager for a window's decoration before it shows
  qt6-multimedia-dev  # sound output of the UI controls
  libqscintilla2-qt6-dev  # the script tool's document editor
  libjpeg62-turbo-dev
  locales  # locale sources for the tests of locale-independent parsing
  ffmpeg  # ffprobe checks the AVI captures in the tests
  poppler-utils  # pdftoppm renders the printed pages in the tests
  # benchmark peers only
  libturbojpeg0-dev libyuv-dev libopencv-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    # Minimal systems have no sudo: say what is missing and how to install it instead of failing on it.
    echo "scripts/deps.sh: these packages are missing and installing them needs root:" >&2
    echo "  ${missing[*]}" >&2
    echo "Run it as root (su -c scripts/deps.sh), or have an administrator run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  run_as_root=(sudo)
fi
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
