// Helpers of the write_metadata tests: calling the method with its log captured, and reading a
// file back with independent tools (mutagen, ffprobe, ffmpeg), which are skipped where they
// cannot run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace quillmoor::testing {

struct WriteOutcome {
  Json result;  // {"status":"success"} or {"error":...}
  std::vector<std::string> log;
};

WriteOutcome write_metadata(const Json& params);

// How mutagen_tags gives ID3v2 frames: as stored, or as mutagen updates them to ID3v2.4 (what an
// ID3v2.4 save of the tag should hold).
enum class Id3Frames { as_stored, as_v24 };

// What tests/write/read_tags.py (mutagen) reads from the file; none where python3 cannot run.
std::optional<Json> mutagen_tags(const std::filesystem::path& file,
                                 Id3Frames frames = Id3Frames::as_stored);

// The MD5 of the decoded audio (ffmpeg -map 0:a -f md5); none where ffmpeg cannot run or decode.
std::optional<std::string> audio_md5(const std::filesystem::path& file);

// ffprobe's format and audio stream tags merged, keys lower-cased; none where ffprobe cannot run.
std::optional<Json> ffprobe_tags(const std::filesystem::path& file);

}  // namespace quillmoor::testing
