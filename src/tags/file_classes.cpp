/*
 * Turns a container kind and a use into a new TagLib file object over the caller's stream, which
 * the caller then owns. The ID3v2 frame factory is settled first, because several of the
 * constructors take it; a single switch then builds the object.
 */
#include "tags/file_classes.h"

#include <aifffile.h>
#include <apefile.h>
#include <flacfile.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

#include "tags/mp4/mp4_item_factory.h"
#include "tags/mpeg/adts_file.h"
#include "tags/mpeg/id3v2_frames.h"

namespace quillmoor::tags {

std::unique_ptr<TagLib::File> open_taglib_file(Container container, TagLibUse use,
                                               bool audio_properties, TagLib::IOStream& stream) {
  using namespace TagLib;
  constexpr auto kStyle = AudioProperties::Average;
  // Both reading uses share one factory function: its argument is true for a plain read and false
  // where the picture bytes are not needed.
  ID3v2::FrameFactory* const frames = use == TagLibUse::edit
                                          ? id3v2_frame_factory()
                                          : id3v2_reading_frame_factory(use == TagLibUse::read);
  switch (container) {
    case Container::aac:
      // Reading returns here; an edit falls through to the MPEG class below.
      if (use != TagLibUse::edit) return std::make_unique<AdtsFile>(&stream, frames);
      [[fallthrough]];
    case Container::mpeg:
      return std::make_unique<MPEG::File>(&stream, frames, audio_properties, kStyle);
    case Container::wav:
      return std::make_unique<RIFF::WAV::File>(&stream, audio_properties, kStyle, frames);
    case Container::aiff:
      return std::make_unique<RIFF::AIFF::File>(&stream, audio_properties, kStyle, frames);
    case Container::mp4:
      // Must come before the constructor, which already parses the items.
      ready_mp4_item_factory();
      return std::make_unique<MP4::File>(&stream, audio_properties, kStyle);
    case Container::flac:
      return std::make_unique<FLAC::File>(&stream, frames, audio_properties, kStyle);
    case Container::ogg_vorbis:
      return std::make_unique<Ogg::Vorbis::File>(&stream, audio_properties, kStyle);
    case Container::opus:
      return std::make_unique<Ogg::Opus::File>(&stream, audio_properties, kStyle);
    case Container::speex:
      return std::make_unique<Ogg::Speex::File>(&stream, audio_properties, kStyle);
    case Container::ape:
      return std::make_unique<APE::File>(&stream, audio_properties, kStyle);
    case Container::musepack:
      return std::make_unique<MPC::File>(&stream, audio_properties, kStyle);
    case Container::wavpack:
      return std::make_unique<WavPack::File>(&stream, audio_properties, kStyle);
  }
  // The switch has no default, so a value outside its cases ends here and the caller gets null.
  return nullptr;
}

}  // namespace quillmoor::tags
