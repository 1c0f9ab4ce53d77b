#!/usr/bin/env bash
# Builds everything and runs every test: Linux, Linux under ASan/UBSan with a bounded run of each
# fuzz target, the threaded tests under TSan, and the Windows DLL under Wine; then builds the
# release packages and checks them. Installs what is missing first. Ends with the time of each
# stage, and names the stage that failed when one did. Environment: QUILLMOOR_JOBS (parallel jobs,
# default: nproc), QUILLMOOR_FUZZ_SECONDS (each fuzz target's run, default: 60).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${QUILLMOOR_JOBS:-$(nproc)}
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

# Under TSan only the threaded tests run, so only their programs are built (threaded_tests).
threaded='Concurren|Thread|Stress|^host_scan$'
test_names() { ctest --test-dir "$1" -N -R "$threaded" | sed -n 's/^ *Test *#[0-9]*: //p' | sort; }
step "build: linux-tsan (the programs of the threaded tests)"
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan -j "$jobs" --target threaded_tests
step "test: linux-tsan (threaded tests, and scan's thread pool end to end)"
if [ "$(test_names build/linux)" != "$(test_names build/linux-tsan)" ]; then
  echo "threaded tests missing from the TSan build (their programs need THREADED):" >&2
  comm -23 <(test_names build/linux) <(test_names build/linux-tsan) >&2
  exit 1
fi
ctest --preset linux-tsan -j "$jobs" --output-on-failure -R "$threaded"

# Each fuzzer is one process on one core: as many run at once as there are cores, each for its
# full time, and their reports are shown in order once all have ended.
fuzz_targets=(plugin_invoke tag_file save cover_image)
step "fuzz: ${fuzz_targets[*]}, ${fuzz_seconds}s each, up to $jobs at once"
reports=build/linux-asan/fuzz/reports
rm -rf "$reports" && mkdir -p "$reports"
running=0
for target in "${fuzz_targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
  (status=0; scripts/fuzz.sh "$target" "$fuzz_seconds" >"$reports/$target" 2>&1 || status=$?
   echo "$status" >"$reports/$target.status") &
  running=$((running + 1))
done
wait
fuzz_failed=0
for target in "${fuzz_targets[@]}"; do
  printf -- '-- fuzz_%s\n' "$target"
  cat "$reports/$target"
  [ "$(cat "$reports/$target.status")" = 0 ] || fuzz_failed=1
done
[ "$fuzz_failed" = 0 ]

step "package: the release archives, checked, and made a second time to the same bytes"
scripts/package.sh --out build/dist
tests/package/check_packages.sh build/dist
scripts/package.sh --out build/dist-again
cmp build/dist/SHA256SUMS build/dist-again/SHA256SUMS
