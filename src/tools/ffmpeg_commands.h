// The command lines given to ffprobe and ffmpeg: the program first, then one element per
// argument, never joined into one text or handed to a shell. Paths go in exactly as received.
// Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmoor {

// The formats ffmpeg can stream to standard output for the host.
enum class StreamFormat { kMp3, kWav };

// "mp3" or "wav", byte for byte; none for anything else.
std::optional<StreamFormat> stream_format_named(std::string_view name);

// "audio/mpeg" or "audio/wav".
std::string_view stream_content_type(StreamFormat format);

// ffprobe describing `file_path` as one JSON document with its format and streams, quietly.
std::vector<std::string> probe_command(std::string_view ffprobe, std::string_view file_path);

// ffmpeg copying the first video stream (an attached picture) of `file_path` unchanged into
// `cover_path`, overwriting it: as MJPEG when `cover_extension` is "jpg", as an image2 file
// otherwise.
std::vector<std::string> cover_copy_command(std::string_view ffmpeg, std::string_view file_path,
                                            std::string_view cover_extension,
                                            std::string_view cover_path);

// ffmpeg transcoding the first audio stream of `file_path`, from `seek` when given (an input
// option, so ffmpeg seeks in the input), to MP3 (LAME, 128 kbit/s, stereo, 44.1 kHz) or WAV on
// standard output.
std::vector<std::string> stream_command(std::string_view ffmpeg, std::string_view file_path,
                                        std::optional<std::string_view> seek, StreamFormat format);

}  // namespace quillmoor
