#!/usr/bin/env bash
# Fetches the upstream tarballs whose test files the reference check reads (the table in
# tests/reference/peer_sources.txt) into .cache/peer-test-data, each checked against the signed
# trixie index and its pinned sha256. Idempotent: checked tarballs already there are reused.
set -Eeuo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
while read -r package version tarball sha256 _; do
  case "$package" in '' | '#'*) continue ;; esac
  "$root/scripts/fetch-trixie-source.sh" "$package" "$version" "$tarball" "$sha256" \
    "$root/.cache/peer-test-data" >/dev/null
done <"$root/tests/reference/peer_sources.txt"
