// An audio file parsed by the tag library: its container, its playing time and its tags. The
// TagFile owns the open file for its whole life, so the one parse serves every read made through
// it. Not thread-safe: one request uses a TagFile at a time; separate TagFiles are independent.
#pragma once

#include <memory>
#include <string_view>

#include "base/outcome.h"
#include "platform/file_access.h"
#include "tags/tag.h"
#include "tags/tag_model.h"

namespace quillmoor {

// Whether a reader of a TagFile will use its pictures' bytes.
enum class PictureBytes {
  needed,
  // The tags' pictures are still listed (Tag::has_pictures()), but the bytes of their images
  // must not be used: in ID3v2, FLAC, APE and MP4 tags they are not read from the file (but where
  // the read that fetches the tag's first bytes holds the whole tag), in Ogg comments their base64
  // is checked but not decoded, and Tag::pictures() gives images of the right size whose bytes
  // past the first few KiB may be zeros.
  // Everything else reads as with `needed`.
  not_needed,
};

class TagFile {
 public:
  // Opens `path` read-only as the container its extension names (never guessed from the content)
  // and parses its audio properties, tags and pictures, skipping damaged parts where it can. None
  // when the extension is outside the container table, the file cannot be opened, its content
  // does not parse as that container, or it holds values the tag library cannot read safely
  // (tags/save/input_check.h; a Monkey's Audio header of that kind leaves the tags readable, with
  // a duration of 0, and a FLAC Vorbis comment of that kind the audio and the other blocks,
  // without the comment). The file is read in a few large positioned reads (see
  // tags/stream/read_ahead.h), never seeked.
  static std::unique_ptr<TagFile> open(std::string_view path,
                                       PictureBytes pictures = PictureBytes::needed);

  // The same over the bytes of `file`, which stands for `path`: a file opened already, or one
  // whose reads a benchmark counts or slows.
  static std::unique_ptr<TagFile> open(std::string_view path,
                                       std::unique_ptr<RandomAccessFile> file,
                                       PictureBytes pictures = PictureBytes::needed);
  // The same, failing with why it is none (a save's read-back of its new version names it).
  static Outcome<std::unique_ptr<TagFile>> read(std::string_view path,
                                                std::unique_ptr<RandomAccessFile> file,
                                                PictureBytes pictures = PictureBytes::needed);

  virtual ~TagFile() = default;

  virtual Container container() const = 0;

  // Seconds, exact from the sample count where the format records one, and from the frame count
  // for MPEG audio whose bitrate changes without a Xing or VBRI header saying so, or whose header
  // claims more than the file holds (a download cut short); the sum of a chained Ogg file's
  // streams; for a WAV data chunk without a length of its own, the audio up to the end of the
  // file; 0 when unknown.
  virtual double duration() const = 0;

  // The tag of the container's primary tag type (ID3v2 for MPEG, AAC, WAV and AIFF; the MP4 item
  // list; Vorbis comments for FLAC, Ogg Vorbis, Opus and Speex; APE for Monkey's Audio, Musepack
  // and WavPack), or null when the file holds none. Other tags in the file are not offered.
  virtual const Tag* primary_tag() const = 0;
};

}  // namespace quillmoor
