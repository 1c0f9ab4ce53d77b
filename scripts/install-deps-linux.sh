#!/usr/bin/env bash
# Installs the Debian packages the Linux build, tests, fuzzing and benchmarks need, and fetches
# TagLib's source (which every preset builds from; cmake/TagLib.cmake) and the other projects'
# source tarballs whose test files the reference check reads (tests/reference).
# Idempotent: only packages that are missing are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang patch
  libutfcpp-dev libpcre2-dev libturbojpeg0-dev libpng-dev libwebp-dev zlib1g-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg python3 python3-mutagen unicode-data strace
  # The words the repair of mis-decoded text is measured on (tests/text/word_lists_test.cpp,
  # tests/fixtures/word_lists.py).
  wfrench wngerman wspanish wportuguese witalian wswedish wdanish wnorwegian wdutch python3-jieba
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q -o DPkg::Lock::Timeout=600
  $sudo apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

"$(dirname "${BASH_SOURCE[0]}")/fetch-taglib-source.sh" >/dev/null
"$(dirname "${BASH_SOURCE[0]}")/fetch-peer-test-data.sh"
