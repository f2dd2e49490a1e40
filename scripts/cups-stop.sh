#!/usr/bin/env bash
# Ends the private CUPS server that scripts/cups-start.sh started in DIR.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$(cd "$1" 2>/dev/null && pwd) || exit 0
pidfile=$dir/cupsd.pid.launch
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")
# Only the server of this folder: a stale file may name a process id that
# has since gone to another program.
if kill -0 "$pid" 2>/dev/null && tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "$dir/etc/cupsd.conf"; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
fi
rm -f "$pidfile" "$dir/cups.sock"
exit 0
