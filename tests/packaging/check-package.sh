#!/usr/bin/env bash
# Builds the Debian package from an up-to-date build, unpacks it into a
# throwaway root, checks and lists its files, runs the unpacked program, and
# runs the validators that are installed. Exit 77: skipped.
set -euo pipefail
build=$1
[ "$(id -u)" = 0 ] || { echo "SKIP: packages are built and unpacked as root here"; exit 77; }
for tool in dpkg dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The install step packs the build as it is: the suite runs after the build.
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/kovra2_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "no package built"; ls -l "$work/out"; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "kovra2_${version}_${arch}.deb" ] || { echo "odd name $(basename "$deb")"; exit 1; }
echo "== $(basename "$deb") ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends Installed-Size

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The libraries the program links must be in Depends (dpkg-shlibdeps ran).
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libqt6printsupport6 libcups2 libcairo2 libsane1 libc6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done

root="$work/root"
dpkg -x "$deb" "$root"
echo "== files"
(cd "$root" && find . -mindepth 1 \( -type f -printf '%M %u:%g %P\n' \) -o \( -type l -printf '%M %u:%g %P -> %l\n' \) \
  | sort -k3 | sed 's|^\([^ ]* [^ ]*\) |\1 /|')

expect=(
  usr/lib/kovra2/kovra2
  usr/lib/kovra2/help/index.html
  usr/lib/kovra2/help/settings-file.html
  usr/share/applications/kovra2.desktop
  usr/share/icons/hicolor/scalable/apps/kovra2.svg
  usr/share/icons/hicolor/scalable/mimetypes/application-x-kovra2-coverset.svg
  usr/share/mime/packages/kovra2-coverset.xml
  usr/share/metainfo/org.example.kovra2.metainfo.xml
  usr/share/man/man1/kovra2.1.gz
  usr/share/doc/kovra2/copyright
  usr/share/doc/kovra2/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expect+=("usr/share/icons/hicolor/${size}x${size}/apps/kovra2.png")
done
for file in "${expect[@]}"; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
[ "$(readlink "$root/usr/bin/kovra2")" = ../lib/kovra2/kovra2 ] || fail "/usr/bin/kovra2 is not the link to the program"
# Nothing outside /usr, nothing of the build machine's folders.
stray=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$stray" ] || fail "outside /usr: $stray"
grep -rlF "$build" "$root/usr/share" && fail "build folder named in the package"
# A bitmap icon is as large as its folder says.
for size in 16 256; do
  head -c 24 "$root/usr/share/icons/hicolor/${size}x${size}/apps/kovra2.png" | od -An -tx1 | tr -d ' \n' \
    | grep -q "$(printf '%08x%08x' "$size" "$size")\$" || fail "${size}px icon has another size"
done
zcat "$root/usr/share/man/man1/kovra2.1.gz" | grep -q '^\.TH KOVRA2 1' || fail "man page is not kovra2(1)"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$root/usr/share/man/man1/kovra2.1.gz" 2>&1 >/dev/null | grep . && fail "man page warnings"
fi

# The unpacked program answers from a console.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" "$root/usr/bin/kovra2" --version)
echo "== kovra2 --version"
echo "$out"
grep -qx "kovra2 $version" <<<"$out" || fail "--version does not say $version"

grep -qx 'MimeType=application/x-kovra2-coverset;' "$root/usr/share/applications/kovra2.desktop" \
  || fail "the desktop entry does not open cover sets"
if command -v xmllint >/dev/null && [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
  xmllint --noout "$root/usr/share/mime/packages/kovra2-coverset.xml" || fail "the cover set type is not well-formed XML"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/kovra2.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  echo "== appstreamcli validate"
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.kovra2.metainfo.xml" || fail "metainfo"
fi
if command -v lintian >/dev/null; then
  echo "== lintian"
  lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"
else
  echo "lintian not installed: not run"
fi
exit $failed
