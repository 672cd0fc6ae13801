#!/usr/bin/env bash
# Fetches Debian source packages (SDL2, Bullet, FreeType) for the browser build,
# then has verify-sources.sh check their whole chain of trust and unpack them.
#
# The deb-src list is written here, in the build folder, from the machine's own
# apt sources; nothing under /etc changes.
#
# usage: fetch-sources.sh OUTDIR PACKAGE...    (prints one unpacked folder per package)
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd); shift
sources=${SKY_APT_SOURCES:-/etc/apt/sources.list.d/debian.sources}

die() { echo "fetch-sources: $*" >&2; exit 1; }
[ -r "$sources" ] || die "no apt sources at $sources"

apt="$out/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
# The same archives and suites as the machine's binary packages, as source entries.
# Each stanza's URIs times its suites, with its components, in one-line form.
awk '
  function flush() { if (uris != "" && suites != "") { n = split(uris, u, " "); m = split(suites, su, " ");
                       for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print "deb-src", u[i], su[j], comps }
                     uris = suites = comps = "" }
  /^[ \t]*$/ { flush(); next }
  /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
  /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
  /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
  END { flush() }' "$sources" > "$apt/sources.list"
[ -s "$apt/sources.list" ] || die "no archive found in $sources"
aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
         -o Acquire::Languages=none -o APT::Get::List-Cleanup=0 -o APT::Sandbox::User=root)
apt-get "${aptopts[@]}" -qq update >&2 || die "apt-get update of the source lists failed"

for pkg in "$@"; do
  rm -rf "$out/src-$pkg"; mkdir "$out/src-$pkg"
  (cd "$out/src-$pkg" && apt-get "${aptopts[@]}" -qq source --download-only "$pkg" >&2) || die "apt-get source $pkg failed"
done
exec bash "$(dirname "$0")/verify-sources.sh" "$out" "$@"
