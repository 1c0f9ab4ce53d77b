// The playing time of a chained Ogg file: logical streams one after another in one file (a
// recorded broadcast whose encoder started a stream for each programme, books joined end to end),
// where TagLib times the stream of the last page alone. Internal to src/tags.
#pragma once

#include <optional>

#include "tags/ogg/ogg_codec.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

// The sum of the playing times of the chain's streams, each timed as TagLib times a whole file
// of its codec. A stream ends where the next one's first page starts; its end is found by
// bisection over its serial number, a few page reads a stream however long it is. None where
// the file is no such chain (pages of streams interleaved, another codec, a damaged page), for
// files whose first and last pages belong to different streams.
std::optional<double> chained_ogg_duration(ByteSource& file, OggCodec codec);

}  // namespace quillmoor::tags
