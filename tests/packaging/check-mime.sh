#!/usr/bin/env bash
# Installs the build into a throwaway prefix, builds that prefix's MIME
# database and asks the desktop's own tool what a saved cover set is, once
# by its name and once renamed without its extension (by its first bytes).
# Exit 77: skipped.
#
#   check-mime.sh CMAKE BUILD SAVE_TOOL
set -euo pipefail
cmake=$1 build=$2 tool=$3
for t in update-mime-database xdg-mime; do
  command -v "$t" >/dev/null || { echo "SKIP: no $t (packages shared-mime-info, xdg-utils)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[ -f "$work/prefix/share/mime/packages/kovra2-coverset.xml" ] || { echo "FAIL: the type is not installed"; exit 1; }
"$tool" --once "$work/covers.kovra"
cp "$work/covers.kovra" "$work/covers"

# Only the throwaway prefix, no desktop session: xdg-mime takes its generic path.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_DATA_DIRS="$work/prefix/share"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID XDG_SESSION_DESKTOP
update-mime-database "$work/prefix/share/mime"
failed=0
for file in "$work/covers.kovra" "$work/covers"; do
  type=$(xdg-mime query filetype "$file")
  echo "$(basename "$file"): $type"
  [ "$type" = application/x-kovra2-coverset ] || { echo "FAIL: $(basename "$file") is taken for $type"; failed=1; }
done
exit $failed
