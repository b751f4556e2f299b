#!/usr/bin/env bash
# Takes the README's screenshots from the real program: builds like run-host.sh, starts zthost on the
# simulated sensor in a virtual X server once per window, and saves what is on the screen, cropped,
# to docs/screenshots/<name>.png.
# Needs: xvfb, netpbm.
# Usage: scripts/screenshots.sh [name ...]   (default: every window below)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_BUILD_DIR:-$top/build}
out="$top/docs/screenshots"

for tool in Xvfb xwdtopnm pnmcrop pnmtopng; do
  command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install xvfb netpbm" >&2; exit 1; }
done

# The screen as it is: the virtual server's frame buffer, which it keeps in a file of its own, cropped
# to what is used. X image reads (xwd) do not show it faithfully: a server without a window manager
# returns black for a window that lies wholly inside another window of the same program, of the root
# as of the window itself, although the window is drawn on the screen.
compose() {
  xwdtopnm "$fbdir/Xvfb_screen0" 2>/dev/null | pnmcrop -black 2>/dev/null | pnmtopng
}

# name, export zthost opens, seconds to let it run before the grab, and the file (in the repository)
# that answers the export's file dialog, if it asks for one.
windows=(
  "viewer ZTAllFormatView 4"
  "register-control ZTRegDBCtlMLD 4"
  "panel OpenTabrin 8 data/panels/sim_sensor_tuning.zts"
  "script-tool ZTDSTessel 6 data/scripts/sim_sensor.ztt"
)
# Settings a window starts with, as a user would have left them (registry.ini of the instance).
declare -A settings=(
  [script-tool]='[Software\Velkaro App\ZTScript]
"Window_Rect"="250 40 1000 720"'
)
wanted=("$@")

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$out"

display=:$((90 + RANDOM % 100))
fbdir=$(mktemp -d)
Xvfb "$display" -screen 0 1600x1000x24 -br -nolisten tcp -nocursor -fbdir "$fbdir" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$fbdir"' EXIT
sleep 1

for entry in "${windows[@]}"; do
  read -r name export seconds answer <<<"$entry"
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then
    continue
  fi
  # A private instance and work folder per window: nothing of the user's own settings shows.
  work=$(mktemp -d)
  cp -r "$top/data/viewer/." "$work/"
  if [ -n "${settings[$name]:-}" ]; then
    mkdir -p "$work/config/ztools/shot-$name-$$"
    printf '%s\n' "${settings[$name]}" >"$work/config/ztools/shot-$name-$$/registry.ini"
  fi
  (cd "$work" && ZT_INSTANCE="shot-$name-$$" XDG_CONFIG_HOME="$work/config" DISPLAY=$display \
     QT_QPA_PLATFORM=xcb exec "$build/bin/zthost" --open "$export" ${answer:+--answer "$top/$answer"}) \
    >"$work/host.log" 2>&1 &
  host=$!
  sleep "$seconds"
  compose >"$out/$name.png"
  kill $host 2>/dev/null || true
  wait $host 2>/dev/null || true
  rm -rf "$work"
  echo "$out/$name.png"
done
