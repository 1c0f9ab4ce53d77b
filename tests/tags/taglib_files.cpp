/*
 * Maps a file extension to the concrete TagLib class that parses it, and makes one small text edit
 * through the tag interface those classes share, so that a test can run the same save over
 * different streams.
 */
#include "taglib_files.h"

#include <aifffile.h>
#include <apefile.h>
#include <flacfile.h>
#include <id3v2framefactory.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <tag.h>
#include <vorbisfile.h>
#include <wavfile.h>

#include <stdexcept>

namespace quillmoor::testing {

// TagLib's file classes don't take ownership of a stream passed to them, so `stream` must outlive
// the returned file.
std::unique_ptr<TagLib::File> open_taglib_file(const std::string& extension,
                                               TagLib::IOStream& stream) {
  auto* frames = TagLib::ID3v2::FrameFactory::instance();
  if (extension == "mp3" || extension == "aac")
    return std::make_unique<TagLib::MPEG::File>(&stream, frames);
  if (extension == "flac") return std::make_unique<TagLib::FLAC::File>(&stream, frames);
  if (extension == "m4a" || extension == "m4b" || extension == "mp4")
    return std::make_unique<TagLib::MP4::File>(&stream);
  if (extension == "ogg") return std::make_unique<TagLib::Ogg::Vorbis::File>(&stream);
  if (extension == "opus") return std::make_unique<TagLib::Ogg::Opus::File>(&stream);
  if (extension == "spx") return std::make_unique<TagLib::Ogg::Speex::File>(&stream);
  if (extension == "wav") return std::make_unique<TagLib::RIFF::WAV::File>(&stream);
  if (extension == "aiff") return std::make_unique<TagLib::RIFF::AIFF::File>(&stream);
  if (extension == "ape") return std::make_unique<TagLib::APE::File>(&stream);
  // Extensions are compared exactly, in lower case and without the dot, so "MP3" or ".mp3" ends
  // here too.
  throw std::invalid_argument("no TagLib type for ." + extension);
}

void edit_and_save(TagLib::File& file, const std::string& title, const std::string& comment) {
  // Without the encoding named, TagLib would take the bytes as Latin-1 and garble text beyond
  // ASCII.
  file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
  file.tag()->setComment(TagLib::String(comment, TagLib::String::UTF8));
  file.save();
}

}  // namespace quillmoor::testing
