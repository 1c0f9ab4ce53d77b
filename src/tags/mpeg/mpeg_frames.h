// Internal to src/tags: the exact playing time of MPEG audio (layers I to III) that starts
// without a Xing or VBRI header, for which TagLib can only estimate from the first frame's
// bitrate, or whose header claims more than the file holds. Reads through the platform's file layer
// with 64-bit offsets; the counting pass reads in large blocks and parses frame headers only.
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_access.h"

namespace quillmoor {

// Whether frame headers sampled at several points between the frame at `first_frame` and the one
// at `last_frame` show more than one bitrate; what lies after the last frame (tags, which some
// players append) is no audio to sample. False also when `first_frame` holds no frame header or
// the file cannot be read.
bool bitrate_varies(const RandomAccessFile& file, std::uint64_t first_frame,
                    std::uint64_t last_frame);

// What the frame at the start of a count holds: audio, or a Xing or VBRI header (a frame of
// silence that players skip), which is not counted.
enum class FirstFrame { audio, header };

// The playing time of the frames from `first_frame` to the one at `last_frame`, counted in one
// sequential pass that steps over damaged bytes between frames. None when `first_frame` holds no
// frame header or the file cannot be read.
std::optional<double> counted_duration(const RandomAccessFile& file, std::uint64_t first_frame,
                                       std::uint64_t last_frame,
                                       FirstFrame first = FirstFrame::audio);

}  // namespace quillmoor
