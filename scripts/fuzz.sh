#!/usr/bin/env bash
# Runs one libFuzzer target of the linux-asan build with its seed corpus and dictionary, and ends
# by printing libFuzzer's last coverage line ("... cov: EDGES ft: FEATURES corp: ...").
#
# Usage: scripts/fuzz.sh TARGET SECONDS [JOBS]
#   TARGET   plugin_invoke, tag_file, save or cover_image
#   SECONDS  how long to fuzz
#   JOBS     fuzzing processes (default 1). With more, libFuzzer's fork mode runs them and keeps
#            going past a finding, so that a long campaign collects every one.
#
# Build first: cmake --preset linux-asan && cmake --build --preset linux-asan (which also makes
# the seeds from the fixtures). The corpus grows in build/linux-asan/fuzz/corpus/TARGET and is
# kept between runs; findings (crash-*, timeout-*, leak-*, oom-*) land in
# build/linux-asan/fuzz/findings/TARGET, and the whole output in build/linux-asan/fuzz/TARGET.log.
# Exits 1 when the run made a finding.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/linux-asan"

usage() {
  sed -n '4,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
[ $# -ge 2 ] && [ $# -le 3 ] || usage
target=$1
seconds=$2
jobs=${3:-1}
[[ $seconds =~ ^[0-9]+$ && $jobs =~ ^[1-9][0-9]*$ ]] || usage

seeds=("$build/fuzz/seeds/$target")
flags=()
case $target in
  plugin_invoke)
    dictionaries=(json)
    seeds=("$root/fuzz/corpus/plugin_invoke")
    max_len=4096
    ;;
  tag_file | save)
    dictionaries=(mp4_atoms id3_frames vorbis_comments)
    max_len=65536
    ;;
  cover_image)
    dictionaries=()
    max_len=65536
    ;;
  *) usage ;;
esac
# Every write logs each of its steps; libFuzzer keeps its own output.
[ "$target" = save ] && flags+=(-close_fd_mask=2)

binary="$build/bin/fuzz_$target"
[ -x "$binary" ] || { echo "no $binary: build the linux-asan preset first" >&2; exit 2; }
for seed_dir in "${seeds[@]}"; do
  [ -d "$seed_dir" ] || { echo "no seeds in $seed_dir: build the linux-asan preset" >&2; exit 2; }
done

work="$build/fuzz"
corpus="$work/corpus/$target"
findings="$work/findings/$target"
log="$work/$target.log"
mkdir -p "$corpus" "$findings"
if [ ${#dictionaries[@]} -gt 0 ]; then
  dictionary="$work/$target.dict"
  for name in "${dictionaries[@]}"; do cat "$root/fuzz/dict/$name.dict"; done >"$dictionary"
  flags+=("-dict=$dictionary")
fi
if [ "$jobs" -gt 1 ]; then
  flags+=("-fork=$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi

before=$(find "$findings" -type f | wc -l)
status=0
"$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$findings/" "${flags[@]}" \
  "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
made=$(( $(find "$findings" -type f | wc -l) - before ))

if [ "$status" -ne 0 ] || [ "$made" -gt 0 ]; then
  tail -n 40 "$log" >&2
  echo "fuzz_$target: $made new finding(s) in $findings (exit $status; log: $log)" >&2
fi
grep 'cov:' "$log" | tail -n 1
[ "$status" -eq 0 ] && [ "$made" -eq 0 ] || exit 1
