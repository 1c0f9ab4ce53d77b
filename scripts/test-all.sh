#!/usr/bin/env bash
# Builds everything and runs every test: Linux, Linux under ASan/UBSan with a bounded fuzz run,
# the threaded tests under TSan, and the Windows DLL under Wine; then builds the release packages
# and checks them. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${QUILLMOOR_FUZZ_SECONDS:-60}

step() { printf '\n==== %s\n' "$*"; }

step "dependencies"
scripts/install-deps-linux.sh
scripts/install-deps-windows.sh

for preset in linux linux-asan windows; do
  step "build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  step "test: $preset"
  ctest --preset "$preset" -j "$jobs"
done

step "test: linux-tsan (threaded tests, and scan's thread pool end to end)"
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan -j "$jobs"
ctest --preset linux-tsan -j "$jobs" -R 'Concurren|Thread|Stress|^host_scan$'

step "fuzz: plugin_invoke for ${fuzz_seconds}s"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/linux-asan/bin/fuzz_plugin_invoke -max_total_time="$fuzz_seconds" -max_len=4096 \
  -print_final_stats=1 "$corpus" fuzz/corpus/plugin_invoke

step "fuzz: tag reader for ${fuzz_seconds}s, seeded with the audio fixtures"
tag_corpus=$(mktemp -d)
trap 'rm -rf "$corpus" "$tag_corpus"' EXIT
fixtures=build/linux-asan/fixtures/audio
build/linux-asan/bin/fuzz_tag_file -max_total_time="$fuzz_seconds" -max_len=65536 \
  -print_final_stats=1 "$tag_corpus" "$fixtures" "$fixtures/rules" "$fixtures/pictures"

step "package: the release archives, checked, and made a second time to the same bytes"
scripts/package.sh --out build/dist
tests/package/check_packages.sh build/dist
scripts/package.sh --out build/dist-again
cmp build/dist/SHA256SUMS build/dist-again/SHA256SUMS

step "all tests passed"
