#!/usr/bin/env bash
# Fetches one upstream tarball of a Debian trixie source package, checked twice: by apt against
# the signed Sources index, and against the sha256 pinned by the caller. The trixie deb-src entry
# lives in a private apt configuration under .cache/apt-trixie, so the machine's own sources stay
# as they are. Only the tarball is downloaded (not the Debian packaging), and it lands in FOLDER.
#
# Usage: scripts/fetch-trixie-source.sh PACKAGE VERSION TARBALL SHA256 FOLDER
# Prints the tarball's path. Idempotent: a checked tarball already in FOLDER is reused. When
# trixie has moved past VERSION (a point release with a new Debian revision), the suite's current
# version is fetched instead: its tarball must still be the pinned one.
set -Eeuo pipefail

[ $# -eq 5 ] || { echo "usage: $0 PACKAGE VERSION TARBALL SHA256 FOLDER" >&2; exit 2; }
package=$1 version=$2 name=$3 sha256=$4 folder=$5
tarball="$folder/$name"

checked() { echo "$sha256  $1" | sha256sum --check --status; }

if [ -f "$tarball" ] && checked "$tarball"; then
  echo "$tarball"
  exit 0
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
apt="$root/.cache/apt-trixie"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$folder"
# One fetch at a time: parallel installs share the private index.
exec 9>"$apt.lock"
flock 9
if [ -f "$tarball" ] && checked "$tarball"; then
  echo "$tarball"
  exit 0
fi
# The mirror the machine already uses for its Debian packages.
mirror="$(sed -n 's/^URIs: *\(.*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)"
[ -n "$mirror" ] || mirror="$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\/debian\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)"
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian
cat >"$apt/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main
EOF
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1")

echo "[sources] fetching $name ($package $version) from trixie's sources" >&2
apt-get "${options[@]}" -q update >&2
request="$package=$version"
if ! apt-cache "${options[@]}" showsrc --only-source "$package" | grep -qx "Version: $version"; then
  echo "[sources] trixie no longer has $package $version; taking its current version" >&2
  request=$package
fi
fetch="$(mktemp -d "$folder/.fetch-XXXXXX")"
chmod 755 "$fetch"  # apt downloads as its own _apt user
trap 'rm -rf "$fetch"' EXIT
(cd "$fetch" && apt-get "${options[@]}" -q source --tar-only --download-only "$request" >&2)
[ -f "$fetch/$name" ] && checked "$fetch/$name" || {
  echo "$name does not match its pinned sha256 (or apt fetched another tarball)" >&2
  exit 1
}
mv "$fetch/$name" "$tarball"
echo "$tarball"
