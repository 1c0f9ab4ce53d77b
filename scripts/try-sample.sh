#!/usr/bin/env bash
# Builds the Linux library and the command-line host, makes a small tagged sample audiobook
# with ffmpeg, and shows what the plugin says about it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps-linux.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target quillmoor quillmoor-host

sample_dir="build/sample/Sample Books/有声书 一"
sample="$sample_dir/chapter 01.m4a"
mkdir -p "$sample_dir"
if [ ! -f "$sample" ]; then
  ffmpeg -loglevel error -y \
    -f lavfi -i "sine=frequency=440:duration=3" \
    -f lavfi -i "color=c=steelblue:s=240x240:d=1" -frames:v 1 \
    -map 0:a -map 1:v -c:a aac -b:a 64k -c:v mjpeg -disposition:v attached_pic \
    -metadata title="Chapter One" -metadata album="A Sample Book" -metadata genre="Audiobook" \
    -metadata comment="<p>作者：张三</p><p>演播：李四</p><p>A short tone &amp; a blue cover.</p>" \
    "$sample"
fi

# One batch, so the ffmpeg that configure names is still known to get_stream_url.
requests=build/sample/requests.jsonl
python3 - "$sample" "$(command -v ffmpeg)" > "$requests" <<'PY'
import json, sys
sample, ffmpeg = sys.argv[1:]
for method, params in [
    ("configure", {"ffmpeg_path": ffmpeg}),
    ("detect", {"file_path": sample}),
    ("extract_metadata", {"file_path": sample, "extract_cover": True}),
    ("get_stream_url", {"file_path": sample, "transcode": "mp3", "seek": "1.5"}),
]:
    print(json.dumps({"method": method, "params": params}, ensure_ascii=False))
PY
echo "Requests ($requests):"
cat "$requests"
echo
echo "Results:"
build/linux/bin/quillmoor-host --pretty --batch "$requests"
