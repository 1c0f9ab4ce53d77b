// The `get_stream_url` method: a recipe for the host, an ffmpeg command whose standard output is
// the file transcoded to MP3 or WAV. It runs nothing and touches no file itself; the only shared
// state it reads is what find_ffmpeg reads, under that function's locks. Safe from any thread.
#pragma once

#include "json/json.h"
#include "base/method_result.h"

namespace quillmoor {

// Reads `file_path`, `transcode` (default "mp3") and `seek` (used unless it is only white space).
MethodResult handle_get_stream_url(Json params);

}  // namespace quillmoor
