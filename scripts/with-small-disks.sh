#!/usr/bin/env bash
# Runs a command with two tiny private file systems of its own: a nearly
# full one and a read-only one, named by KOVRA_FULL_DISK and
# KOVRA_READONLY_FOLDER. They live in a private mount namespace (an
# unprivileged user namespace), vanish with the command and are invisible
# to the rest of the machine. Where such namespaces are not allowed the
# command runs without them and the tests that need them skip.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: with-small-disks.sh COMMAND [ARGS]..." >&2; exit 2; }
if ! unshare -rm true 2>/dev/null; then
  exec "$@"
fi
root=$(mktemp -d "${TMPDIR:-/tmp}/kovra-disks.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/full" "$root/readonly"
status=0
unshare -rm bash -c '
  set -e
  root=$1; shift
  mount -t tmpfs -o size=64k kovra-full "$root/full"
  mount -t tmpfs -o size=64k,ro kovra-readonly "$root/readonly"
  export KOVRA_FULL_DISK="$root/full" KOVRA_READONLY_FOLDER="$root/readonly"
  exec "$@"
' with-small-disks "$root" "$@" || status=$?
exit $status
