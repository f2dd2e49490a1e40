#!/usr/bin/env bash
# Starts Kovra 2 under a private Xvfb and writes a PNG of its main window.
# Usage: scripts/screenshot.sh [out.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/main-window.png}")
build=${KOVRA_BUILD_DIR:-$root/build}
[ -x "$build/bin/kovra2" ] || "$root/scripts/build.sh"
tmp=$(mktemp -d)
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
# A private home keeps the user's settings and printers out of it.
HOME="$tmp" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bin/kovra2" >/dev/null 2>&1 &
app=$!
sleep 1
sleep 5
DISPLAY="$display" import -window root "$out"
echo "$out"
