#!/usr/bin/env bash
# The checks on Debian's source packages refuse every broken link of the chain:
# a changed signed InRelease, Sources index, .dsc or tarball, and a file the .dsc
# does not name. Each case must stop before unpacking, naming the file. Runs on
# a copy of what the browser build fetched (exit 77, skipped, before make web).
set -euo pipefail
deps=$1
here=$(cd "$(dirname "$0")" && pwd)
verify="$here/../../tools/web/verify-sources.sh"
if ! ls "$deps"/src-bullet/*.dsc >/dev/null 2>&1 || ! ls "$deps"/apt/lists/*_InRelease >/dev/null 2>&1; then
  echo "no fetched sources in $deps (make web fetches them); skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dsc=$(basename "$deps"/src-bullet/*.dsc)
orig=$(cd "$deps/src-bullet" && ls *.orig.tar.*)

# A fresh copy of the fetched files (links; a case replaces the file it breaks).
fresh() {
  rm -rf "$work/c"; mkdir -p "$work/c/apt/lists" "$work/c/src-bullet"
  cp -l "$deps"/apt/lists/*_InRelease "$deps"/apt/lists/*_source_Sources* "$work/c/apt/lists/"
  cp -l "$deps"/src-bullet/*.dsc "$deps"/src-bullet/*.tar.* "$work/c/src-bullet/"
}
# Replaces file $1 by a copy changed by the command in $2 (given the copy's path).
change() { cp "$1" "$work/tmp"; rm "$1"; mv "$work/tmp" "$1"; eval "$2 \"\$1\""; }

fresh
bash "$verify" "$work/c" bullet >/dev/null 2>"$work/log" || { cat "$work/log"; echo "FAIL: the untouched sources were refused"; exit 1; }
[ -f "$work/c/src-bullet/tree/CMakeLists.txt" ] || { echo "FAIL: the untouched sources were not unpacked"; exit 1; }

# Every InRelease and index is checked, so breaking the first of each must do.
main_inrel=$(cd "$deps/apt/lists" && ls *_InRelease | head -1)
main_idx=$(cd "$deps/apt/lists" && ls "${main_inrel%InRelease}"*_source_Sources* | head -1)
flip_suite() { sed -i '0,/^Suite: /s/^Suite: .*/Suite: elsewhere/' "$1"; }
append_byte() { printf 'x' >> "$1"; }
failures=0
# name | file to break (relative to the copy) | how | text the refusal must contain
while IFS='|' read -r name file how expect; do
  fresh
  case "$how" in
    index) # the index, decompressed and with one package's version changed
      /usr/lib/apt/apt-helper cat-file "$work/c/apt/lists/$main_idx" | sed '0,/^Version: /s/^Version: .*/Version: 0.0-0/' > "$work/idx"
      rm "$work/c/apt/lists/$main_idx"; mv "$work/idx" "$work/c/apt/lists/${main_idx%.lz4}" ;;
    extra) echo "not from the archive" > "$work/c/$file" ;;
    *) change "$work/c/$file" "$how" ;;
  esac
  if bash "$verify" "$work/c" bullet >/dev/null 2>"$work/log"; then
    echo "FAIL: $name: accepted"; failures=$((failures + 1))
  elif ! grep -qF -- "$expect" "$work/log"; then
    echo "FAIL: $name: refused without naming the problem: $(cat "$work/log")"; failures=$((failures + 1))
  elif [ -e "$work/c/src-bullet/tree" ]; then
    echo "FAIL: $name: refused, but unpacked anyway"; failures=$((failures + 1))
  else
    echo "ok: $name: $(tail -1 "$work/log")"
  fi
done <<EOF_CASES
signed InRelease changed|apt/lists/$main_inrel|flip_suite|$main_inrel: bad or missing archive signature
Sources index changed|apt/lists/$main_idx|index|SHA-256 differs from the signed $main_inrel
.dsc changed|src-bullet/$dsc|append_byte|$dsc: SHA-256 differs from the verified Sources index
tarball changed|src-bullet/$orig|append_byte|$orig: SHA-256 differs from $dsc
file the .dsc does not name|src-bullet/extra.patch|extra|extra.patch: downloaded but not named in $dsc
EOF_CASES
[ "$failures" = 0 ]
