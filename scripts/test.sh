#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Tests that
# need printers, scanners or an X server start private ones of their own
# (see the other scripts here); nothing touches the machine's real ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOVRA_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
