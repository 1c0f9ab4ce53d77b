/*
 * Finds a WAV data chunk that gives no usable length, reckons the playing time of its audio, and
 * repairs or moves its header around a TagLib save. Both lookups rest on open_data, which needs
 * the chunk list made with little-endian sizes. close_open_wav_data runs before TagLib parses the
 * stream; where it returns true, keep_empty_wav_data_last must run after the save.
 */
#include "tags/riff/wav_open_data.h"

#include <string>
#include <vector>

#include "tags/riff/riff_chunks.h"
#include "tags/riff/wav_format.h"
#include "tags/toolkit/sample_duration.h"

namespace quillmoor::tags {
namespace {

std::optional<OpenWavData> open_data(ByteSource& file, const std::vector<RiffChunk>& chunks) {
  if (const auto data = first_chunk(chunks, "data")) {
    if (data->size != 0) return std::nullopt;
    return OpenWavData{data->offset - 4, data->offset};
  }
  // The chunk after the last one listed, which runs past the end of the file.
  const std::uint64_t next = chunks.empty() ? 12 : chunks.back().end();
  const std::string header = file.read(next, 8);
  if (header.size() != 8 || header.compare(0, 4, "data") != 0) return std::nullopt;
  // With no chunk listed, next is 12: the size field is at 16 and the audio starts at 20.
  return OpenWavData{next + 4, next + 8};
}

}  // namespace

std::optional<OpenWavData> open_wav_data(ByteSource& file) {
  if (file.read(0, 4) != "RIFF") return std::nullopt;
  return open_data(file, riff_chunks(file, false));
}

std::optional<double> open_wav_duration(ByteSource& file) {
  if (file.read(0, 4) != "RIFF") return std::nullopt;
  const auto chunks = riff_chunks(file, false);
  const auto data = open_data(file, chunks);
  const auto format = wav_format(file, chunks);
  if (!data || !format) return std::nullopt;
  const std::uint64_t bytes = file.size() - data->offset;
  if (format->sampled() && format->frame_size() > 0 && format->sample_rate > 0) {
    // The integer division drops a partial last frame: 176402 bytes of 4-byte frames at 44100 Hz
    // are 44100 frames, exactly 1 second.
    return seconds_from_samples(bytes / format->frame_size(),
                                static_cast<std::uint64_t>(format->sample_rate));
  }
  if (format->byte_rate > 0) return static_cast<double>(bytes) / format->byte_rate;
  return std::nullopt;
}

bool close_open_wav_data(EditStream& stream) {
  const auto data = open_wav_data(stream);
  if (!data) return false;
  const std::uint64_t bytes = stream.size() - data->offset;
  if (bytes == 0) return wav_format(stream, riff_chunks(stream, false)).has_value();
  // The size field has 32 bits, so longer audio cannot be stated and the chunk stays open-ended.
  if (bytes > UINT32_MAX) return false;
  const TagLib::offset_t position = stream.tell();
  stream.seek(static_cast<TagLib::offset_t>(data->size_field));
  stream.writeBlock(TagLib::ByteVector::fromUInt(static_cast<unsigned int>(bytes), false));
  stream.seek(position);
  return false;
}

void keep_empty_wav_data_last(EditStream& stream) {
  const auto data = first_chunk(riff_chunks(stream, false), "data");
  if (!data || data->size != 0 || data->offset == stream.size()) return;
  const std::uint64_t header = data->offset - 8;
  const std::string bytes = stream.read(header, 8);
  const TagLib::offset_t position = stream.tell();
  // The header was copied before this, as removal shifts everything after it down by 8. The
  // insertion then uses the shortened size: in a 144-byte file with the header at 36, it lands at
  // 136 and the file is 144 bytes again.
  stream.removeBlock(static_cast<TagLib::offset_t>(header), 8);
  stream.insert(TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size())),
                static_cast<TagLib::offset_t>(stream.size()));
  stream.seek(position);
}

}  // namespace quillmoor::tags
