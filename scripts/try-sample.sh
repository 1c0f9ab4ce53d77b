#!/usr/bin/env bash
# Builds the Linux library and the command-line host, makes a small sample audiobook library with
# ffmpeg and mutagen (tests/fixtures/sample_library.py), and scans it as a host would: one result
# line per file, then the summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps-linux.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target quillmoor quillmoor-host

# The first python3 that has mutagen: a pyenv or venv python ahead on PATH may lack Debian's.
python=python3
"$python" -c "import mutagen" 2>/dev/null || python=/usr/bin/python3

sample=build/sample
"$python" tests/fixtures/sample_library.py "$sample/Sample Library"

# The plugin looks for ffprobe and ffmpeg in the host's plugin folders, among them "plugins"
# below the working folder: a provider folder there holds links to Debian's tools.
tools="$sample/plugins/quorstel-ffmpeg"
mkdir -p "$tools"
ln -sf "$(command -v ffprobe)" "$tools/ffprobe"
ln -sf "$(command -v ffmpeg)" "$tools/ffmpeg"

cd "$sample"
host=../linux/bin/quillmoor-host
echo "quillmoor-host scan \"Sample Library\":"
"$host" scan "Sample Library"
echo
echo "An ffmpeg command line that streams one chapter as MP3 from 1.5 s:"
"$host" get_stream_url \
  '{"file_path":"Sample Library/A Walk in Spring/chapter 01.m4a","transcode":"mp3","seek":"1.5"}'
