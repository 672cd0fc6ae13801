#!/usr/bin/env bash
# Checks the chain of trust of source packages fetched by fetch-sources.sh, then
# unpacks them. Every link is checked here; apt's own check is not relied on:
#   the archive's signature on each InRelease (gpgv, Debian's archive keyring)
#   -> the Sources index's SHA-256 named in that signed InRelease
#   -> the .dsc's SHA-256 named in a verified Sources index
#   -> the SHA-256 of every file the .dsc names; no other file may be present.
# Any mismatch stops before anything is unpacked, with the file's name.
#
# usage: verify-sources.sh DIR PACKAGE...   DIR holds apt/lists/ and src-PACKAGE/;
# prints one unpacked folder per package.
set -euo pipefail
out=$(cd "$1" && pwd); shift
apt="$out/apt"
keyring=${SKY_ARCHIVE_KEYRING:-/usr/share/keyrings/debian-archive-keyring.gpg}
die() { echo "verify-sources: $*" >&2; exit 1; }
[ -r "$keyring" ] || die "no archive keyring at $keyring (install debian-archive-keyring)"
command -v gpgv >/dev/null || die "gpgv is missing (install gpgv)"
rm -rf "$out/verified"; mkdir -p "$out/verified"

sha256() { sha256sum "$1" | cut -d' ' -f1; }

# Checks each InRelease's signature and, for every Sources index fetched next to
# it, that the index's hash is the one the signed text names.
verified_indexes=()
for inrel in "$apt"/lists/*_InRelease; do
  [ -e "$inrel" ] || die "no InRelease file was fetched"
  signed="$out/verified/$(basename "$inrel").txt"
  gpgv --keyring "$keyring" --output "$signed" "$inrel" 2>"$signed.log" \
    || die "$(basename "$inrel"): bad or missing archive signature ($(tail -1 "$signed.log"))"
  prefix=${inrel%InRelease}
  for stored in "$prefix"*_source_Sources*; do
    [ -e "$stored" ] || continue
    # apt may keep the index compressed; its own helper reads every form it
    # writes, and the signed text names the uncompressed index's hash.
    base=${stored%.lz4}; base=${base%.gz}; base=${base%.xz}
    idx="$out/verified/$(basename "$base")"
    /usr/lib/apt/apt-helper cat-file "$stored" > "$idx" || die "$(basename "$stored"): cannot be read"
    # lists/HOST_debian_dists_SUITE_main_source_Sources -> main/source/Sources
    rel=${base#"$prefix"}; rel=${rel//_//}
    want=$(awk -v f="$rel" '/^SHA256:/{s=1;next} /^[^ ]/{s=0} s && $3==f {print $1}' "$signed")
    [ -n "$want" ] || die "$(basename "$stored"): not listed in the signed $(basename "$inrel")"
    [ "$(sha256 "$idx")" = "$want" ] || die "$(basename "$stored"): SHA-256 differs from the signed $(basename "$inrel")"
    verified_indexes+=("$idx")
  done
done
[ ${#verified_indexes[@]} -gt 0 ] || die "no Sources index was fetched"

cd "$out"
for pkg in "$@"; do
  rm -rf "src-$pkg/tree"
  dsc=$(ls "src-$pkg"/*.dsc 2>/dev/null) || die "src-$pkg: no .dsc file"
  [ "$(wc -l <<< "$dsc")" = 1 ] || die "src-$pkg: more than one .dsc file"
  name=$(basename "$dsc")
  # The .dsc must be named, with its hash, in one of the verified Sources indexes.
  want=""
  for idx in "${verified_indexes[@]}"; do
    want=$(awk -v f="$name" '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} /^$/{s=0} s && $3==f {print $1; exit}' "$idx")
    [ -n "$want" ] && break
  done
  [ -n "$want" ] || die "$name: not listed in any verified Sources index"
  [ "$(sha256 "$dsc")" = "$want" ] || die "$name: SHA-256 differs from the verified Sources index"
  # Every file the .dsc names must match its hash there, and nothing else may be unpacked.
  listed=$(awk '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} /^$/{s=0} s {print $1, $3}' "$dsc")
  [ -n "$listed" ] || die "$name: lists no files"
  while read -r hash file; do
    [ -f "src-$pkg/$file" ] || die "$file: named in $name but not downloaded"
    [ "$(sha256 "src-$pkg/$file")" = "$hash" ] || die "$file: SHA-256 differs from $name"
  done <<< "$listed"
  for f in "src-$pkg"/*; do
    b=$(basename "$f")
    [ "$b" = "$name" ] || cut -d' ' -f2 <<< "$listed" | grep -Fxq "$b" || die "$b: downloaded but not named in $name"
  done
  # Unpacked by dpkg-source with its own checks switched off: ours are done above.
  (cd "src-$pkg" && dpkg-source --no-check -x "$name" tree >&2) || die "$name: cannot be unpacked"
  echo "$out/src-$pkg/tree"
done
