#!/usr/bin/env bash
# Takes the README's screenshots from the real program: builds like run-host.sh, starts zthost on the
# simulated sensor in a virtual X server once per window, and saves what is on the screen, cropped,
# to docs/screenshots/<name>.png.
# Needs: xvfb, x11-apps (xwd), netpbm.
# Usage: scripts/screenshots.sh [name ...]   (default: every window below)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_BUILD_DIR:-$top/build}
out="$top/docs/screenshots"

for tool in Xvfb xwd xwdtopnm pnmcrop pnmtopng; do
  command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install xvfb x11-apps netpbm" >&2; exit 1; }
done

# name, export zthost opens, seconds to let it run before the grab.
windows=(
  "viewer ZTAllFormatView 4"
)
wanted=("$@")

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$out"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -br -nolisten tcp &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1

for entry in "${windows[@]}"; do
  read -r name export seconds <<<"$entry"
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then
    continue
  fi
  # A private instance and work folder per window: nothing of the user's own settings shows.
  work=$(mktemp -d)
  cp -r "$top/data/viewer/." "$work/"
  (cd "$work" && ZT_INSTANCE="shot-$name-$$" XDG_CONFIG_HOME="$work/config" DISPLAY=$display \
     QT_QPA_PLATFORM=xcb exec "$build/bin/zthost" --open "$export") >"$work/host.log" 2>&1 &
  host=$!
  sleep "$seconds"
  DISPLAY=$display xwd -root -silent | xwdtopnm 2>/dev/null | pnmcrop 2>/dev/null | pnmtopng >"$out/$name.png"
  kill $host 2>/dev/null || true
  wait $host 2>/dev/null || true
  rm -rf "$work"
  echo "$out/$name.png"
done
