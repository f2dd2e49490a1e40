#!/usr/bin/env bash
# Starts a private CUPS server in DIR for tests and benchmarks, with one
# file-backed PDF queue per QUEUE name (output DIR/out/QUEUE.pdf), so nothing
# touches the machine's own printers or the user's default printer.
#
#   scripts/cups-start.sh DIR [QUEUE...]     (queues default to KovraA KovraB)
#
# Clients then use CUPS_SERVER=DIR/cups.sock and HOME=DIR/home (the per-user
# default printer lives in DIR/home/.cups/lpoptions). The first queue is the
# server's default. scripts/cups-stop.sh DIR ends the server.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 DIR [QUEUE...]" >&2; exit 2; }
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift
queues=("$@")
[ ${#queues[@]} -gt 0 ] || queues=(KovraA KovraB)

fail() { echo "$0: $*" >&2; exit 1; }
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
[ -x "$cupsd" ] || fail "cupsd not found (install the cups package)"
[ -x "$lpadmin" ] && command -v lpstat >/dev/null || fail "lpadmin or lpstat not found (install cups-client)"
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -r "$ppd" ] || fail "$ppd not found (install cups-filters)"

"$(dirname "$0")/cups-stop.sh" "$dir" >/dev/null 2>&1 || true

mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,out,home/.cups,bin}
chmod 0755 "$dir" "$dir/home"
chmod 0777 "$dir/out"
# Run as root, cupsd runs the filters as user lp, and a job whose output
# folder lp cannot reach ends "Filter failed" with nothing written. Say so now.
if [ "$(id -u)" = 0 ] && id lp >/dev/null 2>&1; then
    setpriv --reuid=lp --regid=lp --clear-groups test -x "$dir/out" -a -w "$dir/out" ||
        fail "$dir/out is out of reach of user lp, who runs the print filters; choose a folder whose parents others may search (TMPDIR under /tmp)"
fi

# Where AppArmor is on (Debian's default outside containers), the cupsd
# profile confines /usr/sbin/cupsd to /etc/cups, /var/spool/cups and the like,
# so a server kept in this folder could read neither its configuration nor
# write its output. The profile is attached by path: a private copy of the
# binary runs unconfined, like every other program of the test.
if [ "$(cat /sys/module/apparmor/parameters/enabled 2>/dev/null)" = Y ]; then
    cp "$cupsd" "$dir/bin/cupsd"
    cupsd=$dir/bin/cupsd
fi

sock=$dir/cups.sock
cat > "$dir/etc/cupsd.conf" <<CONF
Listen $sock
Port 0
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
LogLevel warn
MaxLogSize 0
DefaultAuthType None
JobRetryLimit 0
DirtyCleanInterval 0
PreserveJobFiles No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
SystemGroup root
CONF
# "Port 0" is not a thing cupsd accepts everywhere; keep only the socket.
sed -i '/^Port 0$/d' "$dir/etc/cupsd.conf"

setsid "$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    </dev/null >"$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/cupsd.pid.launch"

export CUPS_SERVER=$sock
for _ in $(seq 1 100); do
    [ -S "$sock" ] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.05
done
if ! lpstat -r >/dev/null 2>&1; then
    echo "$0: the private cupsd did not start:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
    "$(dirname "$0")/cups-stop.sh" "$dir" >/dev/null 2>&1
    exit 1
fi

# lpadmin warns on every call that drivers are deprecated; its output is
# shown only when the call fails.
admin() {
    local out
    out=$("$lpadmin" "$@" 2>&1) || {
        echo "$0: lpadmin $*: $out" >&2
        "$(dirname "$0")/cups-stop.sh" "$dir" >/dev/null 2>&1
        exit 1
    }
}
for q in "${queues[@]}"; do
    admin -p "$q" -E -v "file://$dir/out/$q.pdf" -P "$ppd"
    # The generic PDF driver advertises monochrome; covers are in colour.
    admin -p "$q" -o print-color-mode-default=color
done
admin -d "${queues[0]}"

echo "CUPS_SERVER=$sock"
echo "HOME=$dir/home"
