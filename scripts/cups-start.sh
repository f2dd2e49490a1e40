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

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
[ -x "$cupsd" ] || { echo "cupsd not found (install the cups package)" >&2; exit 1; }
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -r "$ppd" ] || { echo "$ppd not found (install cups-filters)" >&2; exit 1; }

"$(dirname "$0")/cups-stop.sh" "$dir" >/dev/null 2>&1 || true

mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,out,home/.cups}
# The filters run as user lp and must reach the output folder.
chmod 0755 "$dir" "$dir/out" "$dir/home"
chmod 0777 "$dir/out"
p=$dir
while [ "$p" != / ]; do
    [ -r "$p" ] && [ -x "$p" ] || chmod o+rx "$p" 2>/dev/null || true
    p=$(dirname "$p")
done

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
lpstat -r >/dev/null 2>&1 || { echo "private cupsd did not start:" >&2; cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null; exit 1; }

for q in "${queues[@]}"; do
    "$lpadmin" -p "$q" -E -v "file://$dir/out/$q.pdf" -P "$ppd" 2>/dev/null
    # The generic PDF driver advertises monochrome; covers are in colour.
    "$lpadmin" -p "$q" -o print-color-mode-default=color
done
"$lpadmin" -d "${queues[0]}"

echo "CUPS_SERVER=$sock"
echo "HOME=$dir/home"
