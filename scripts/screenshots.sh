#!/usr/bin/env bash
# Takes the README's screenshots from the real program: builds like run-host.sh, starts zthost on the
# simulated sensor in a virtual X server once per window, and saves what is on the screen, cropped,
# to docs/screenshots/<name>.png. The program and its sample files run from a neutral copy, so no
# folder of the machine the pictures are made on shows in them.
# Needs: xvfb, netpbm, xdotool.
# Usage: scripts/screenshots.sh [name ...]   (default: every window below)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZT_BUILD_DIR:-$top/build}
out="$top/docs/screenshots"

for tool in Xvfb xwdtopnm pnmcrop pnmtopng xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install xvfb netpbm xdotool" >&2; exit 1; }
done

# The screen as it is: the virtual server's frame buffer, which it keeps in a file of its own, cropped
# to what is used. X image reads (xwd) do not show it faithfully: a server without a window manager
# returns black for a window that lies wholly inside another window of the same program, of the root
# as of the window itself, although the window is drawn on the screen.
compose() {
  xwdtopnm "$fbdir/Xvfb_screen0" 2>/dev/null | pnmcrop -black 2>/dev/null | pnmtopng
}

# name, export zthost opens, seconds to let it run before the grab, then the files (in the sample
# folder) that answer the export's file and folder dialogs, in the order it asks.
windows=(
  "viewer ZTAllFormatView 4"
  "histogram ZTAllFormatView 4"
  "register-control ZTRegDBCtlMLD 4"
  "awb ZT4120AWBCtl 3 pictal/SimAWB.cfg"
  "gamma ZT4120GamCtl 3 pictal/SimGamma.cfg"
  "colour-matrix ZT4120MTXCtl 3 pictal/SimCMat.cfg pictal"
  "panel OpenTabrin 8 panels/sim_sensor_tuning.zts"
  "script-tool ZTDSTessel 6 scripts/sim_sensor.ztt"
)
# Settings a window starts with, as a user would have left them (registry.ini of the instance).
declare -A settings=(
  [script-tool]='[Software\Velkaro App\ZTScript]
"Window_Rect"="250 60 1000 720"'
)
# What a user does in the window before the grab. The histogram viewer is opened from the preview's
# context menu (Analysis > Histo Viewer): the last entries are the image control tool, Tool and
# Analysis, whose sub-menu starts with the vector viewer.
# The register control shows a function's registers once one is clicked ("Test Pattern").
declare -A actions=(
  [register-control]='xdotool mousemove 575 311 click 1 sleep 1'
  [histogram]='xdotool mousemove 1200 300 click 3 sleep 0.5 key Up Up Up Right sleep 0.3 key Down Return sleep 2'
)
wanted=("$@")

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$out"

# The neutral copy: the program folder and the sample files, as a user would unpack them.
root=${ZT_SHOT_ROOT:-/tmp/ztools}
mkdir "$root" || { echo "$root is in use: remove it, or set ZT_SHOT_ROOT to a free folder" >&2; exit 1; }
trap 'rm -rf "$root"' EXIT
cp -r "$build/bin" "$root/bin"
cp -r "$top/data" "$root/data"

display=${ZT_SHOT_DISPLAY:-:$((90 + RANDOM % 100))}
fbdir=$(mktemp -d)
Xvfb "$display" -screen 0 1600x1000x24 -br -nolisten tcp -nocursor -fbdir "$fbdir" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$fbdir" "$root"' EXIT
sleep 1

for entry in "${windows[@]}"; do
  read -r name export seconds answers <<<"$entry"
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then
    continue
  fi
  # A private instance and work folder per window: nothing of the user's own settings shows.
  work="$root/work"
  rm -rf "$work"
  mkdir -p "$work"
  cp -r "$root/data/viewer/." "$work/"
  instance="shot-$name-$$"
  if [ -n "${settings[$name]:-}" ]; then
    mkdir -p "$work/.config/ztools/$instance"
    printf '%s\n' "${settings[$name]}" >"$work/.config/ztools/$instance/registry.ini"
  fi
  args=(--open "$export")
  for answer in $answers; do
    args+=(--answer "$root/data/$answer")
  done
  (cd "$work" && ZT_INSTANCE="$instance" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share" \
     DISPLAY=$display QT_QPA_PLATFORM=xcb exec "$root/bin/zthost" "${args[@]}") >"$root/host.log" 2>&1 &
  host=$!
  sleep "$seconds"
  if [ -n "${actions[$name]:-}" ]; then
    # shellcheck disable=SC2086  # the action is a word list of xdotool commands
    DISPLAY=$display ${actions[$name]}
  fi
  # A library that did not load greys its menu: such a picture shows a broken build, not the program.
  if grep ' not loaded: ' "$root/host.log" >&2; then
    echo "$name: not every library loaded; no picture taken" >&2
    kill $host 2>/dev/null || true
    exit 1
  fi
  compose >"$out/$name.png"
  kill $host 2>/dev/null || true
  wait $host 2>/dev/null || true
  echo "$out/$name.png"
done
