#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kovra 2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${KOVRA_BUILD_DIR:-$root/build}/bin/kovra2" "$@"
