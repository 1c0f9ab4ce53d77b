#!/usr/bin/env bash
# Builds the release packages of the checked-out commit from scratch and writes them into DIR:
#   quillmoor-<version>-windows-x64.zip        quillmoor.dll (stripped), quillmoor-host.exe,
#                                              include/quillmoor/plugin.h, README.md, LICENSE,
#                                              THIRD-PARTY-NOTICES.txt
#   quillmoor-<version>-windows-x64-debug.zip  quillmoor.dll.debug (named by the DLL's gnu-debuglink)
#   quillmoor-<version>-linux-x64.tar.gz       the same for libquillmoor.so
#   quillmoor-<version>-linux-x64-debug.tar.gz
#   SHA256SUMS                                 over the four archives
# Two runs from one commit give the same bytes: every time in them is the commit's.
#
# Usage: scripts/package.sh [--out DIR]   (default DIR: dist/ in the source tree)
# Needs the dependencies of both platforms (scripts/install-deps-linux.sh and
# scripts/install-deps-windows.sh). Environment: QUILLMOOR_JOBS (parallel jobs, default: nproc).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/dist"
case "$#:${1:-}" in
  0:) ;;
  2:--out) out="$(mkdir -p "$2" && cd "$2" && pwd)" ;;
  *) echo "usage: $0 [--out DIR]" >&2; exit 2 ;;
esac
mkdir -p "$out"
jobs="${QUILLMOOR_JOBS:-$(nproc)}"

cd "$root"
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "package.sh: warning: the work tree has changes, so the packages are not the commit's" >&2

archives=()
for platform in linux windows; do
  preset="package-$platform"
  build="build/$preset"
  rm -rf "$build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  (cd "$build" && cpack >/dev/null)
  for archive in "$build"/quillmoor-*-"$platform"-x64*.{zip,tar.gz}; do
    [ -f "$archive" ] || continue
    mv "$archive" "$out/"
    archives+=("$(basename "$archive")")
  done
done

(cd "$out" && sha256sum "${archives[@]}" >SHA256SUMS)
printf '%s\n' "${archives[@]}" SHA256SUMS | sed "s|^|$out/|"
