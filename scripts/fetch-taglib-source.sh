#!/usr/bin/env bash
# Fetches TagLib's upstream tarball as Debian trixie ships it into .cache/taglib, checked against
# the signed index and the sha256 pinned here (scripts/fetch-trixie-source.sh). Prints the
# tarball's path. Idempotent: a checked tarball already in place is reused.
set -Eeuo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec "$root/scripts/fetch-trixie-source.sh" taglib 2.0.2-2 taglib_2.0.2.orig.tar.gz \
  0de288d7fe34ba133199fd8512f19cc1100196826eafcb67a33b224ec3a59737 "$root/.cache/taglib"
