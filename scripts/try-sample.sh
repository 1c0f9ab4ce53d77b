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

host=build/linux/bin/quillmoor-host
run() {
  printf '\n$ quillmoor-host %s %s\n' "$1" "$2"
  "$host" --pretty "$1" "$2" || true
}
params_for() { python3 -c 'import json,sys; print(json.dumps(ensure_ascii=False, obj=dict(file_path=sys.argv[1], **json.loads(sys.argv[2]))))' "$sample" "$1"; }

run detect "$(params_for '{}')"
run extract_metadata "$(params_for '{"extract_cover":true}')"
run get_stream_url "$(params_for '{"transcode":"mp3","seek":"1.5"}')"
