#!/usr/bin/env bash
# Makes a private SANE configuration folder that enables only the "test"
# backend, so that scanning tests never reach the machine's real scanners.
# Point SANE_CONFIG_DIR at the folder afterwards.
#
#   sane-test-config.sh DIR [--no-devices] ["test.conf line"]...
#
# --no-devices enables no backend at all. The test backend is set for a
# colour test picture at 300 dpi (its own defaults give a black grey page at
# 50 dpi); further arguments are appended to its test.conf and override
# these (for example "read-status-code SANE_STATUS_IO_ERROR").
set -euo pipefail
dir=${1:?usage: sane-test-config.sh DIR [--no-devices] [test.conf line]...}
shift
mkdir -p "$dir"
if [ "${1:-}" = "--no-devices" ]; then
  shift
  : > "$dir/dll.conf"
else
  echo test > "$dir/dll.conf"
fi
{
  echo "number_of_devices 2"
  echo "mode Color"
  echo "resolution 300"
  echo 'test-picture "Color pattern"'
  for line in "$@"; do
    echo "$line"
  done
} > "$dir/test.conf"
