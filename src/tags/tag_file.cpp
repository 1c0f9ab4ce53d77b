#include "tags/tag_file.h"

#include <aifffile.h>
#include <apefile.h>
#include <flacfile.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <speexfile.h>
#include <tfilestream.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>

#include <limits>
#include <optional>

#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "tags/adts_file.h"
#include "tags/taglib_adapters.h"

namespace quillmoor {
namespace {

constexpr auto kReadStyle = TagLib::AudioProperties::Average;

// What one container's reader makes of the stream.
struct Parsed {
  std::unique_ptr<TagLib::File> file;
  double duration = 0;
  std::unique_ptr<Tag> primary_tag;
};

double from_samples(unsigned long long frames, int sample_rate) {
  return sample_rate > 0 ? static_cast<double>(frames) / sample_rate : 0.0;
}

double from_milliseconds(const TagLib::AudioProperties* properties) {
  return properties ? properties->lengthInMilliseconds() / 1000.0 : 0.0;
}

// Formats that record their sample count.
template <typename Properties>
double exact_duration(const Properties* properties) {
  return properties ? from_samples(properties->sampleFrames(), properties->sampleRate()) : 0.0;
}

template <typename File>
std::unique_ptr<File> open_valid(TagLib::IOStream& stream) {
  auto file = std::make_unique<File>(&stream, true, kReadStyle);
  if (!file->isValid()) file.reset();
  return file;
}

std::optional<Parsed> parse_mpeg(TagLib::IOStream& stream) {
  auto file = std::make_unique<TagLib::MPEG::File>(&stream, TagLib::ID3v2::FrameFactory::instance(),
                                                   true, kReadStyle);
  if (!file->isValid()) return std::nullopt;
  Parsed parsed;
  parsed.duration = from_milliseconds(file->audioProperties());
  if (file->hasID3v2Tag()) parsed.primary_tag = make_id3v2_tag(*file->ID3v2Tag());
  parsed.file = std::move(file);
  return parsed;
}

std::optional<Parsed> parse_aac(TagLib::IOStream& stream) {
  auto file = std::make_unique<AdtsFile>(&stream);
  if (!file->isValid()) return std::nullopt;
  Parsed parsed;
  parsed.duration = file->duration();
  if (file->id3v2_tag()) parsed.primary_tag = make_id3v2_tag(*file->id3v2_tag());
  parsed.file = std::move(file);
  return parsed;
}

std::optional<Parsed> parse_wav(TagLib::IOStream& stream) {
  auto file = open_valid<TagLib::RIFF::WAV::File>(stream);
  if (!file) return std::nullopt;
  Parsed parsed;
  parsed.duration = exact_duration(file->audioProperties());
  if (file->hasID3v2Tag()) parsed.primary_tag = make_id3v2_tag(*file->ID3v2Tag());
  parsed.file = std::move(file);
  return parsed;
}

std::optional<Parsed> parse_aiff(TagLib::IOStream& stream) {
  auto file = open_valid<TagLib::RIFF::AIFF::File>(stream);
  if (!file) return std::nullopt;
  Parsed parsed;
  parsed.duration = exact_duration(file->audioProperties());
  if (file->hasID3v2Tag()) parsed.primary_tag = make_id3v2_tag(*file->tag());
  parsed.file = std::move(file);
  return parsed;
}

std::optional<Parsed> parse_mp4(TagLib::IOStream& stream) {
  auto file = open_valid<TagLib::MP4::File>(stream);
  if (!file) return std::nullopt;
  Parsed parsed;
  parsed.duration = from_milliseconds(file->audioProperties());
  if (file->hasMP4Tag()) parsed.primary_tag = make_mp4_tag(*file->tag());
  parsed.file = std::move(file);
  return parsed;
}

std::optional<Parsed> parse_flac(TagLib::IOStream& stream) {
  auto file = std::make_unique<TagLib::FLAC::File>(&stream, TagLib::ID3v2::FrameFactory::instance(),
                                                   true, kReadStyle);
  if (!file->isValid()) return std::nullopt;
  Parsed parsed;
  parsed.duration = exact_duration(file->audioProperties());
  // Picture blocks belong to the file's Vorbis comments even where the comment block is missing.
  const TagLib::List<TagLib::FLAC::Picture*> pictures = file->pictureList();
  if (file->hasXiphComment() || !pictures.isEmpty()) {
    parsed.primary_tag = make_vorbis_tag(*file->xiphComment(true), pictures);
  }
  parsed.file = std::move(file);
  return parsed;
}

// Ogg Vorbis, Opus and Speex: the comment header is part of every valid stream.
template <typename File>
std::optional<Parsed> parse_ogg(TagLib::IOStream& stream) {
  auto file = open_valid<File>(stream);
  if (!file) return std::nullopt;
  Parsed parsed;
  parsed.duration = from_milliseconds(file->audioProperties());
  if (file->tag()) parsed.primary_tag = make_vorbis_tag(*file->tag(), {});
  parsed.file = std::move(file);
  return parsed;
}

// Monkey's Audio, Musepack and WavPack: an APE tag at the end of the file.
template <typename File>
std::optional<Parsed> parse_ape_tagged(TagLib::IOStream& stream) {
  auto file = open_valid<File>(stream);
  if (!file) return std::nullopt;
  Parsed parsed;
  parsed.duration = exact_duration(file->audioProperties());
  if (file->hasAPETag()) parsed.primary_tag = make_ape_tag(*file, *file->APETag());
  parsed.file = std::move(file);
  return parsed;
}

std::optional<Parsed> parse(Container container, TagLib::IOStream& stream) {
  switch (container) {
    case Container::mpeg:
      return parse_mpeg(stream);
    case Container::aac:
      return parse_aac(stream);
    case Container::wav:
      return parse_wav(stream);
    case Container::aiff:
      return parse_aiff(stream);
    case Container::mp4:
      return parse_mp4(stream);
    case Container::flac:
      return parse_flac(stream);
    case Container::ogg_vorbis:
      return parse_ogg<TagLib::Ogg::Vorbis::File>(stream);
    case Container::opus:
      return parse_ogg<TagLib::Ogg::Opus::File>(stream);
    case Container::speex:
      return parse_ogg<TagLib::Ogg::Speex::File>(stream);
    case Container::ape:
      return parse_ape_tagged<TagLib::APE::File>(stream);
    case Container::musepack:
      return parse_ape_tagged<TagLib::MPC::File>(stream);
    case Container::wavpack:
      return parse_ape_tagged<TagLib::WavPack::File>(stream);
  }
  return std::nullopt;
}

class TagLibFile final : public TagFile {
 public:
  TagLibFile(Container container, std::unique_ptr<TagLib::FileStream> stream, Parsed parsed)
      : container_(container), stream_(std::move(stream)), parsed_(std::move(parsed)) {}

  Container container() const override { return container_; }
  double duration() const override { return parsed_.duration; }
  const Tag* primary_tag() const override { return parsed_.primary_tag.get(); }

 private:
  Container container_;
  // Destroyed in reverse: the tag adapter, then the TagLib file, then the stream it reads.
  std::unique_ptr<TagLib::FileStream> stream_;
  Parsed parsed_;
};

}  // namespace

std::unique_ptr<TagFile> TagFile::open(std::string_view path) {
  const auto extension = name_extension(last_component(path));
  const auto container = extension ? container_for_extension(*extension) : std::nullopt;
  if (!container) return nullptr;

  // TagLib 1.x keeps file offsets in a long, which is 32 bits wide on Windows.
  const auto size = file_size(path);
  if (!size || *size > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return nullptr;

  const std::filesystem::path os_name = os_path(path);
  auto stream = std::make_unique<TagLib::FileStream>(os_name.c_str(), true);
  if (!stream->isOpen()) return nullptr;
  auto parsed = parse(*container, *stream);
  if (!parsed) return nullptr;
  return std::make_unique<TagLibFile>(*container, std::move(stream), std::move(*parsed));
}

}  // namespace quillmoor
