#!/usr/bin/env bash
# Installs what the `windows` preset needs on Debian 12: the mingw-w64 cross toolchain (posix
# threads), Wine to run the tests (and util-linux's setarch, which runs it), and the tools to
# fetch and build the dependencies from Debian's source packages; then fetches TagLib's source
# and builds the other dependencies (scripts/build-windows-deps.sh, cached).
# Idempotent: only missing packages are installed, and a complete dependency build is reused.
set -euo pipefail

packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 util-linux dpkg-dev make xz-utils bzip2 cmake ninja-build pkg-config nasm libutfcpp-dev
  patch
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q -o DPkg::Lock::Timeout=600
  $sudo apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

"$(dirname "${BASH_SOURCE[0]}")/fetch-taglib-source.sh" >/dev/null
exec "$(dirname "${BASH_SOURCE[0]}")/build-windows-deps.sh"
