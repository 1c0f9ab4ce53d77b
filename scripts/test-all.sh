#!/usr/bin/env bash
# Builds everything and runs every test: Linux, Linux under ASan/UBSan with a bounded run of each
# fuzz target, the threaded tests under TSan, and the Windows DLL under Wine; then builds the
# release packages and checks them. Installs what is missing first.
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
  retry=()
  # Under Wine a child process now and then fails to start or to report while many others run
  # (a different test each time); a test that fails twice fails.
  [ "$preset" != windows ] || retry=(--repeat until-pass:2)
  ctest --preset "$preset" -j "$jobs" --output-on-failure "${retry[@]}"
done

step "test: linux-tsan (threaded tests, and scan's thread pool end to end)"
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan -j "$jobs"
ctest --preset linux-tsan -j "$jobs" -R 'Concurren|Thread|Stress|^host_scan$'

for target in plugin_invoke tag_file save cover_image; do
  step "fuzz: $target for ${fuzz_seconds}s"
  scripts/fuzz.sh "$target" "$fuzz_seconds"
done

step "package: the release archives, checked, and made a second time to the same bytes"
scripts/package.sh --out build/dist
tests/package/check_packages.sh build/dist
scripts/package.sh --out build/dist-again
cmp build/dist/SHA256SUMS build/dist-again/SHA256SUMS

step "all tests passed"
