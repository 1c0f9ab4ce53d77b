// A WAV file whose data chunk does not say how long it is: it gives its size as 0 (streaming
// writers that cannot seek back leave it so) or as more than the file holds (ffmpeg writing to a
// pipe gives 0xFFFFFFFF; a recording cut short). Players read such audio up to the end of the
// file; TagLib finds no audio in it. Internal to src/tags.
#pragma once

#include <cstdint>
#include <optional>

#include "tags/stream/byte_source.h"
#include "tags/stream/edit_stream.h"

namespace quillmoor::tags {

struct OpenWavData {
  std::uint64_t size_field = 0;  // where the chunk's size is stored
  std::uint64_t offset = 0;      // where its audio starts
};

// The first data chunk, in a RIFF file whose chunks TagLib lists up to it, when it is open-ended.
std::optional<OpenWavData> open_wav_data(ByteSource& file);

// The playing time of the audio from an open-ended data chunk to the end of the file: its whole
// frames at the format's sample rate, or its bytes at the byte rate for formats that are not
// sampled; none for other files.
std::optional<double> open_wav_duration(ByteSource& file);

// For the editor, before TagLib parses the file: an open-ended data chunk's size set to the bytes
// up to the end of the file, where the chunk's size field can hold them and they are more than 0,
// so that TagLib reads the audio and a tag saved after it does not read as audio. True where
// there are none, in a file of a format TagLib reads (a recording that never got audio): the
// chunk stays as it is, and the save must keep it at the end (keep_empty_wav_data_last).
bool close_open_wav_data(EditStream& stream);

// After TagLib's save of such a file, which appends the new ID3 chunk after the data chunk, where
// players would read it as audio: the empty data chunk's 8-byte header moves behind the chunks
// after it, so that it ends the file again.
void keep_empty_wav_data_last(EditStream& stream);

}  // namespace quillmoor::tags
