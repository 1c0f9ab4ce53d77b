#include "tags/tag_file.h"

#include <aifffile.h>
#include <apefile.h>
#include <flacfile.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <oggpageheader.h>
#include <opusfile.h>
#include <speexfile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <wavpackfile.h>
#include <xingheader.h>

#include <new>
#include <optional>

#include "platform/path_rules.h"
#include "tags/ape/ape_read_plan.h"
#include "tags/file_classes.h"
#include "tags/flac/flac_blocks.h"
#include "tags/flac/flac_read_plan.h"
#include "tags/mp4/mp4_read_plan.h"
#include "tags/mpeg/adts_file.h"
#include "tags/mpeg/id3v2_read_plan.h"
#include "tags/mpeg/mpeg_frames.h"
#include "tags/ogg/ogg_chain.h"
#include "tags/ogg/ogg_pages.h"
#include "tags/ogg/ogg_read_plan.h"
#include "tags/ogg/vorbis_tag.h"
#include "tags/read_plans.h"
#include "tags/riff/riff_read_plan.h"
#include "tags/riff/wav_open_data.h"
#include "tags/save/input_check.h"
#include "tags/stream/read_stream.h"
#include "tags/toolkit/sample_duration.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

// What one container's reader makes of the stream.
struct Parsed {
  std::unique_ptr<TagLib::File> file;
  double duration = 0;
  std::unique_ptr<Tag> primary_tag;
};

double from_milliseconds(const TagLib::AudioProperties* properties) {
  return properties ? properties->lengthInMilliseconds() / 1000.0 : 0.0;
}

// Formats that record their sample count.
template <typename Properties>
double exact_duration(const Properties* properties) {
  if (!properties || properties->sampleRate() <= 0) return 0.0;
  return seconds_from_samples(properties->sampleFrames(),
                              static_cast<std::uint64_t>(properties->sampleRate()));
}

// Takes the duration and the primary tag of `opened`, TagLib's `File` (tags/file_classes.h),
// when it parsed.
template <typename File, typename Duration, typename PrimaryTag>
std::optional<Parsed> parse_as(std::unique_ptr<TagLib::File> opened, Duration duration,
                               PrimaryTag primary_tag) {
  auto* file = dynamic_cast<File*>(opened.get());
  if (!file || !file->isValid()) return std::nullopt;
  Parsed parsed;
  parsed.duration = duration(*file);
  parsed.primary_tag = primary_tag(*file);
  parsed.file = std::move(opened);
  return parsed;
}

constexpr auto kMilliseconds = [](auto& file) { return from_milliseconds(file.audioProperties()); };
constexpr auto kSampleCount = [](auto& file) { return exact_duration(file.audioProperties()); };

// Whether a Xing or VBRI header claims more bytes than the file holds after its ID3v2 tag: a
// download cut short, whose header still times the whole stream.
bool claims_more_than_held(TagLib::MPEG::File& file, const TagLib::MPEG::XingHeader& header) {
  const TagLib::offset_t tag =
      file.hasID3v2Tag() ? file.ID3v2Tag()->header()->completeTagSize() : 0;
  return header.totalSize() > file.length() - tag;
}

// Without a Xing or VBRI header TagLib estimates from the first frame's bitrate, which is right
// only while the bitrate stays the same; where it changes, the frames are counted. With one, it
// times the stream the header describes; where the file holds less, the frames present are
// counted.
double mpeg_duration(TagLib::MPEG::File& file, const RandomAccessFile& audio) {
  const TagLib::MPEG::Properties* properties = file.audioProperties();
  const double estimate = from_milliseconds(properties);
  if (!properties) return estimate;
  const TagLib::MPEG::XingHeader* header = properties->xingHeader();
  if (header && !claims_more_than_held(file, *header)) return estimate;
  const auto first_frame = file.firstFrameOffset();
  const auto last_frame = file.lastFrameOffset();
  if (first_frame < 0 || last_frame < first_frame) return estimate;
  const auto first = static_cast<std::uint64_t>(first_frame);
  const auto last = static_cast<std::uint64_t>(last_frame);
  if (header) return counted_duration(audio, first, last, FirstFrame::header).value_or(estimate);
  if (!bitrate_varies(audio, first, last)) return estimate;
  return counted_duration(audio, first, last).value_or(estimate);
}

// TagLib finds no audio in a data chunk that gives no length of its own
// (tags/riff/wav_open_data.h), which players read up to the end of the file.
auto wav_duration(tags::ReadStream& stream) {
  return [&stream](TagLib::RIFF::WAV::File& file) {
    const double exact = exact_duration(file.audioProperties());
    return exact > 0 ? exact : tags::open_wav_duration(stream).value_or(0.0);
  };
}

constexpr auto kId3v2Tag = [](auto& file) -> std::unique_ptr<Tag> {
  return file.hasID3v2Tag() ? make_id3v2_tag(*file.ID3v2Tag()) : nullptr;
};

// Ogg Vorbis, Opus and Speex as TagLib times them, but for a chain of streams, which TagLib times
// by the last one alone: walked only where the first and the last page (both read already)
// belong to different streams.
auto ogg_duration(tags::ReadStream& stream, tags::OggCodec codec) {
  return [&stream, codec](TagLib::Ogg::File& file) {
    const double timed = from_milliseconds(file.audioProperties());
    const TagLib::Ogg::PageHeader* first = file.firstPageHeader();
    const TagLib::Ogg::PageHeader* last = file.lastPageHeader();
    if (!first || !last || first->streamSerialNumber() == last->streamSerialNumber()) return timed;
    return tags::chained_ogg_duration(stream, codec).value_or(timed);
  };
}

// Ogg Vorbis, Opus and Speex: the comment header is part of every valid stream; the read plan
// walked its fields.
auto ogg_comment(VorbisCommentWalk& walked) {
  return [&walked](auto& file) -> std::unique_ptr<Tag> {
    if (!file.tag()) return nullptr;
    return make_vorbis_tag(*file.tag(), {}, std::move(walked.empty_fields),
                           std::move(walked.undecoded));
  };
}

// Monkey's Audio, Musepack and WavPack: an APE tag at the end of the file that `stream` holds.
auto ape_tag(tags::ReadStream& stream) {
  return [&stream](auto& file) -> std::unique_ptr<Tag> {
    return file.hasAPETag() ? make_ape_tag(stream, *file.APETag()) : nullptr;
  };
}

// `walked`: what the read plan found of the Vorbis comment.
std::optional<Parsed> parse(Container container, tags::ReadStream& stream,
                            tags::TagLibReading reading, PictureBytes pictures,
                            VorbisCommentWalk& walked) {
  using namespace TagLib;
  auto file = tags::open_taglib_file(container,
                                     pictures == PictureBytes::needed
                                         ? tags::TagLibUse::read
                                         : tags::TagLibUse::read_without_picture_bytes,
                                     reading != tags::TagLibReading::tags_only, stream);
  switch (container) {
    case Container::mpeg:
      return parse_as<MPEG::File>(
          std::move(file),
          [&stream](MPEG::File& file) { return mpeg_duration(file, stream.reads()); }, kId3v2Tag);
    case Container::aac:
      return parse_as<AdtsFile>(
          std::move(file), [](AdtsFile& file) { return file.duration(); },
          [](AdtsFile& file) -> std::unique_ptr<Tag> {
            return file.id3v2_tag() ? make_id3v2_tag(*file.id3v2_tag()) : nullptr;
          });
    case Container::wav:
      return parse_as<RIFF::WAV::File>(std::move(file), wav_duration(stream), kId3v2Tag);
    case Container::aiff:
      return parse_as<RIFF::AIFF::File>(
          std::move(file), kSampleCount, [](RIFF::AIFF::File& file) -> std::unique_ptr<Tag> {
            return file.hasID3v2Tag() ? make_id3v2_tag(*file.tag()) : nullptr;
          });
    case Container::mp4:
      return parse_as<MP4::File>(std::move(file), kMilliseconds,
                                 [](MP4::File& file) -> std::unique_ptr<Tag> {
                                   return file.hasMP4Tag() ? make_mp4_tag(*file.tag()) : nullptr;
                                 });
    case Container::flac:
      // Picture blocks belong to the Vorbis comments even where the comment block is missing.
      return parse_as<FLAC::File>(std::move(file), kSampleCount,
                                  [&walked](FLAC::File& file) -> std::unique_ptr<Tag> {
                                    const List<FLAC::Picture*> pictures = file.pictureList();
                                    if (!file.hasXiphComment() && pictures.isEmpty())
                                      return nullptr;
                                    return make_vorbis_tag(*file.xiphComment(true), pictures,
                                                           std::move(walked.empty_fields));
                                  });
    case Container::ogg_vorbis:
      return parse_as<Ogg::Vorbis::File>(
          std::move(file), ogg_duration(stream, tags::OggCodec::vorbis), ogg_comment(walked));
    case Container::opus:
      return parse_as<Ogg::Opus::File>(std::move(file), ogg_duration(stream, tags::OggCodec::opus),
                                       ogg_comment(walked));
    case Container::speex:
      return parse_as<Ogg::Speex::File>(
          std::move(file), ogg_duration(stream, tags::OggCodec::speex), ogg_comment(walked));
    case Container::ape:
      return parse_as<APE::File>(std::move(file), kSampleCount, ape_tag(stream));
    case Container::musepack:
      return parse_as<MPC::File>(std::move(file), kSampleCount, ape_tag(stream));
    case Container::wavpack:
      return parse_as<WavPack::File>(std::move(file), kSampleCount, ape_tag(stream));
  }
  return std::nullopt;
}

class TagLibFile final : public TagFile {
 public:
  TagLibFile(Container container, std::unique_ptr<tags::ReadStream> stream, Parsed parsed)
      : container_(container), stream_(std::move(stream)), parsed_(std::move(parsed)) {}

  Container container() const override { return container_; }
  double duration() const override { return parsed_.duration; }
  const Tag* primary_tag() const override { return parsed_.primary_tag.get(); }

 private:
  Container container_;
  // Destroyed in reverse: the tag adapter, then the TagLib file, then the stream it reads.
  std::unique_ptr<tags::ReadStream> stream_;
  Parsed parsed_;
};

}  // namespace

VorbisCommentWalk tags::plan_reads(Container container, ReadStream& stream, PictureBytes pictures) {
  const bool skip = pictures == PictureBytes::not_needed;
  // Every reader but MP4's, which walks boxes from the start, ends at the tail: ID3v1 and APE
  // footers, the last Ogg page, the chunks after the audio. MPEG's looks at its last few KiB.
  if (container == Container::mpeg) stream.reads().small_tail();
  if (container != Container::mp4) stream.reads().prefetch_tail();
  // The first read fetches a small window then: a tag at the start may begin with its picture,
  // which the head window would read before the plan marks it, and the audio headers of the
  // other containers need little. Ogg plans its reads of the head itself.
  if (skip && container != Container::ogg_vorbis && container != Container::opus &&
      container != Container::speex) {
    stream.reads().small_head();
  }
  switch (container) {
    case Container::ogg_vorbis:
      return tags::plan_ogg_comment_reads(stream, tags::kVorbisMark, skip);
    case Container::opus:
      return tags::plan_ogg_comment_reads(stream, tags::kOpusMark, skip);
    case Container::speex:
      return tags::plan_ogg_comment_reads(stream, tags::kSpeexMark, skip);
    case Container::mp4:
      tags::plan_mp4_reads(stream, skip);
      break;
    case Container::wav:
    case Container::aiff:
      tags::plan_riff_reads(stream, container == Container::aiff, skip);
      break;
    case Container::mpeg:
    case Container::aac:
      if (skip) {
        tags::skip_id3v2_pictures_at_start(stream);
        if (container == Container::mpeg) tags::skip_ape_pictures(stream);
      }
      break;
    case Container::flac: {
      if (skip) tags::skip_flac_pictures(stream);
      const auto comment = tags::flac_comment_block_range(stream);
      return comment ? walk_vorbis_comment(stream, *comment) : VorbisCommentWalk();
    }
    case Container::ape:
    case Container::musepack:
    case Container::wavpack:
      if (skip) tags::skip_ape_pictures(stream);
      break;
  }
  return {};
}

namespace {

std::optional<Container> container_of(std::string_view path) {
  const auto extension = name_extension(last_component(path));
  return extension ? container_for_extension(*extension) : std::nullopt;
}

}  // namespace

std::unique_ptr<TagFile> TagFile::open(std::string_view path, PictureBytes pictures) {
  if (!container_of(path)) return nullptr;  // not even opened
  auto file = ReadOnlyFile::open(path);
  if (!file.ok()) return nullptr;
  return open(path, std::make_unique<ReadOnlyFile>(std::move(file.value())), pictures);
}

std::unique_ptr<TagFile> TagFile::open(std::string_view path,
                                       std::unique_ptr<RandomAccessFile> file,
                                       PictureBytes pictures) {
  auto read_file = read(path, std::move(file), pictures);
  return read_file.ok() ? std::move(read_file.value()) : nullptr;
}

Outcome<std::unique_ptr<TagFile>> TagFile::read(std::string_view path,
                                                std::unique_ptr<RandomAccessFile> file,
                                                PictureBytes pictures) {
  using Result = Outcome<std::unique_ptr<TagFile>>;
  const auto container = container_of(path);
  if (!container) return Result::failure("its name's extension names no supported container");
  auto stream = std::make_unique<tags::ReadStream>(std::string(path), std::move(file));
  const auto unread = [&stream] {
    return Result::failure("cannot read the file: " + *stream->read_error());
  };
  // Whatever the parsers made of a file whose reads failed (short fields, an exception) is no
  // reading of it; neither is a file too large for the memory left.
  try {
    VorbisCommentWalk walked = tags::plan_reads(*container, *stream, pictures);
    const auto reading = tags::check_taglib_input(*container, *stream, walked.fields_wrap);
    if (stream->read_error()) return unread();
    if (!reading.ok()) return Result::failure(reading.error());
    if (reading.value() == tags::TagLibReading::without_comment) {
      // Read as zeros, the comment is an empty one to TagLib, with no fields of its own.
      if (const auto comment = tags::flac_comment_block_range(*stream)) {
        stream->reads().skip(comment->offset, comment->length);
      }
      walked = {};
    }
    auto parsed = parse(*container, *stream, reading.value(), pictures, walked);
    if (stream->read_error()) return unread();
    if (!parsed) {
      return Result::failure(std::string("the tag library finds no valid ") +
                             container_name(*container) + " data in it");
    }
    return Result::success(
        std::make_unique<TagLibFile>(*container, std::move(stream), std::move(*parsed)));
  } catch (const std::bad_alloc&) {
    return Result::failure("not enough memory to read the file");
  } catch (const std::exception&) {
    if (!stream->read_error()) throw;
    return unread();
  }
}

}  // namespace quillmoor
