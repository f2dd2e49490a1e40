#!/usr/bin/env bash
# Starts Kovra 2 under a private Xvfb and writes a PNG of its main window.
# Usage: scripts/screenshot.sh [out.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/main-window.png}")
build=${KOVRA_BUILD_DIR:-$root/build}
[ -x "$build/bin/kovra2" ] || "$root/scripts/build.sh"
tmp=$(mktemp -d)
app='' xvfb=''
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT
# Xvfb picks a free display itself and writes its number once it accepts
# connections, so it never collides with a running X server.
mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
number=''
read -r -t 30 number <"$tmp/display" || true
[ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$number
# A private home keeps the user's settings and printers out of it.
HOME="$tmp" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bin/kovra2" >/dev/null 2>&1 &
app=$!
sleep 1
sleep 5
DISPLAY="$display" import -window root "$out"
echo "$out"
