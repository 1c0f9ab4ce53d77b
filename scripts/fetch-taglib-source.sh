#!/usr/bin/env bash
# Fetches TagLib's upstream tarball as Debian trixie ships it, checked twice: by apt against the
# signed Sources index, and against the sha256 pinned here. The trixie deb-src entry lives in a
# private apt configuration under .cache/taglib/apt, so the machine's own sources stay as they are.
# Prints the tarball's path. Idempotent: a checked tarball already in place is reused.
set -Eeuo pipefail

version=2.0.2
debian_version=2.0.2-2
sha256=0de288d7fe34ba133199fd8512f19cc1100196826eafcb67a33b224ec3a59737

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="$root/.cache/taglib"
tarball="$cache/taglib_$version.orig.tar.gz"

checked() { echo "$sha256  $1" | sha256sum --check --status; }

if [ -f "$tarball" ] && checked "$tarball"; then
  echo "$tarball"
  exit 0
fi

apt="$cache/apt"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial"
# The mirror the machine already uses for its Debian packages.
mirror="$(sed -n 's/^URIs: *\(.*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)"
[ -n "$mirror" ] || mirror="$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\/debian\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)"
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
cat >"$apt/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main
EOF
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Debug::NoLocking=1")

echo "[taglib] fetching TagLib $debian_version from trixie's sources" >&2
apt-get "${options[@]}" -q update >&2
fetch="$(mktemp -d "$cache/.fetch-XXXXXX")"
chmod 755 "$fetch"  # apt downloads as its own _apt user
trap 'rm -rf "$fetch"' EXIT
(cd "$fetch" && apt-get "${options[@]}" -q source --tar-only --download-only "taglib=$debian_version" >&2)
checked "$fetch/taglib_$version.orig.tar.gz" || {
  echo "taglib_$version.orig.tar.gz does not match its pinned sha256" >&2
  exit 1
}
mv "$fetch/taglib_$version.orig.tar.gz" "$tarball"
echo "$tarball"
