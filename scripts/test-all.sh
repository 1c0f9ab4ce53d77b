#!/usr/bin/env bash
# Builds everything and runs every test: Linux, Linux under ASan/UBSan with a bounded run of each
# fuzz target, the threaded tests under TSan, and the Windows DLL under Wine; then builds the
# release packages and checks them. Installs what is missing first. Ends with the time of each
# stage, and names the stage that failed when one did.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${QUILLMOOR_FUZZ_SECONDS:-60}

stage=""
stage_start=$SECONDS
times=()
end_stage() {
  [ -z "$stage" ] || times+=("$(printf '%5ds  %s' $((SECONDS - stage_start)) "$stage")")
}
step() {
  end_stage
  stage="$*"
  stage_start=$SECONDS
  printf '\n==== %s\n' "$*"
}
summary() {
  local status=$?
  end_stage
  printf '\n==== stage times\n'
  printf '%s\n' "${times[@]}"
  printf '%5ds  total\n' "$SECONDS"
  if [ "$status" -ne 0 ]; then
    printf '\n==== FAILED in stage "%s" (exit %d); its output is above\n' "$stage" "$status"
  else
    printf '\n==== all tests passed\n'
  fi
}
trap summary EXIT

step "dependencies"
scripts/install-deps-linux.sh
scripts/install-deps-windows.sh

for preset in linux linux-asan windows; do
  step "build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  step "test: $preset"
  ctest --preset "$preset" -j "$jobs" --output-on-failure
done

step "build: linux-tsan"
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan -j "$jobs"
step "test: linux-tsan (threaded tests, and scan's thread pool end to end)"
ctest --preset linux-tsan -j "$jobs" --output-on-failure -R 'Concurren|Thread|Stress|^host_scan$'

for target in plugin_invoke tag_file save cover_image; do
  step "fuzz: $target for ${fuzz_seconds}s"
  scripts/fuzz.sh "$target" "$fuzz_seconds"
done

step "package: the release archives, checked, and made a second time to the same bytes"
scripts/package.sh --out build/dist
tests/package/check_packages.sh build/dist
scripts/package.sh --out build/dist-again
cmp build/dist/SHA256SUMS build/dist-again/SHA256SUMS
