#include "tags/tag_editor.h"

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

#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/path_rules.h"
#include "tags/file_classes.h"
#include "tags/flac/flac_block_mask.h"
#include "tags/flac/flac_blocks.h"
#include "tags/mp4/mp4_atom_check.h"
#include "tags/mp4/mp4_metadata_mask.h"
#include "tags/mpeg/id3v2_frames.h"
#include "tags/ogg/ogg_comment_save.h"
#include "tags/ogg/ogg_input_check.h"
#include "tags/ogg/vorbis_tag.h"
#include "tags/riff/wav_open_data.h"
#include "tags/save/claim_bounds.h"
#include "tags/save/input_check.h"
#include "tags/save/read_back.h"
#include "tags/save/save_check.h"
#include "tags/save/unread_items.h"
#include "tags/stream/edit_stream.h"
#include "tags/toolkit/tag_writers.h"
#include "tags/toolkit/taglib_adapters.h"

namespace quillmoor {
namespace {

using tags::EditStream;
using tags::PieceTable;

// What must stay the same across a save: the audio as the container describes it.
struct AudioShape {
  // False when TagLib gives no properties. The numbers then stay 0, so two files without
  // properties compare as equal.
  bool present = false;
  int length_ms = 0;
  int sample_rate = 0;
  int channels = 0;

  bool operator==(const AudioShape&) const = default;

  std::string text() const {
    if (!present) return "no audio properties";
    return std::to_string(length_ms) + " ms, " + std::to_string(sample_rate) + " Hz, " +
           std::to_string(channels) + " channels";
  }
};

AudioShape shape_of(const TagLib::File& file) {
  const TagLib::AudioProperties* properties = file.audioProperties();
  if (!properties) return {};
  return {true, properties->lengthInMilliseconds(), properties->sampleRate(),
          properties->channels()};
}

// Parses `stream` as `container`; failures say why.
Outcome<std::unique_ptr<TagLib::File>> parse_checked(Container container,
                                                     TagLib::IOStream& stream) {
  using Result = Outcome<std::unique_ptr<TagLib::File>>;
  if (container == Container::mp4) {
    const Status atoms = tags::check_mp4_atoms(stream);
    if (!atoms.ok()) return Result::failure("damaged MP4 data: " + atoms.error());
  }
  const auto reading = [&] {
    tags::StreamBytes bytes(stream);  // puts the stream's position back as it ends
    return tags::check_taglib_input(container, bytes);
  }();
  if (!reading.ok()) {
    return Result::failure(std::string("damaged ") + container_name(container) +
                           " data: " + reading.error());
  }
  // Before the read without tags, such a comment is hidden (show_taglib_what_it_can_read).
  if (reading.value() == tags::TagLibReading::without_comment) {
    return Result::failure(std::string("damaged FLAC data: ") + tags::kCommentParsedAgainAndAgain);
  }
  auto file = tags::open_taglib_file(container, tags::TagLibUse::edit,
                                     reading.value() != tags::TagLibReading::tags_only, stream);
  if (!file || !file->isValid()) {
    return Result::failure(std::string("the content is not valid ") + container_name(container) +
                           " data");
  }
  return Result::success(std::move(file));
}

// A tag's writer that notes what the edit touched, and gives a view of the tag in memory, for the
// save to read exactly that back.
class TrackedTag final : public WritableTag {
 public:
  using View = std::function<std::unique_ptr<Tag>()>;
  // The view is a function and not a finished Tag because written() has to show the tag after the
  // edits. The views made in adopt() capture raw pointers into the TagLib file, so they must not
  // be called once that file is gone.
  TrackedTag(std::unique_ptr<TagWriter> writer, View view)
      : writer_(std::move(writer)), view_(std::move(view)) {}

  void remove_items(ItemKey key) override {
    // The key is noted even if the tag holds nothing under it, so the read-back check also covers
    // a field that is meant to be absent.
    touched_.fields.insert(key);
    writer_->remove_items(key);
  }
  void insert_text(ItemKey key, const std::string& text) override {
    touched_.fields.insert(key);
    writer_->insert_text(key, text);
  }
  void update_description_fields(const std::string& text) override {
    touched_.description = true;
    writer_->update_description_fields(text);
  }
  void remove_pictures(const std::function<bool(std::uint32_t type)>& matches) override {
    touched_.pictures = true;
    writer_->remove_pictures(matches);
  }
  void add_picture(const Picture& picture) override {
    touched_.pictures = true;
    writer_->add_picture(picture);
  }
  void clear() override {
    // Clearing affects every field at once, so all these keys count as touched along with the
    // description and the pictures. A key added to the edited set has to be listed here too, or
    // its removal would go unrecorded.
    for (const ItemKey key : {ItemKey::track_title, ItemKey::track_artist, ItemKey::album_title,
                              ItemKey::genre, ItemKey::comment}) {
      touched_.fields.insert(key);
    }
    touched_.description = touched_.pictures = true;
    writer_->clear();
  }

  // Asks the writer and not touched_: a key can be touched without the writer reporting a change,
  // and this answer decides whether the tag is written.
  bool changed() const { return writer_->changed(); }

  const tags::EditedItems& edited() const { return touched_; }

  // What the edit wrote, as the tag stands now.
  tags::WrittenTag written() const {
    return {view_(), touched_.fields, touched_.description, touched_.pictures};
  }

 private:
  std::unique_ptr<TagWriter> writer_;
  View view_;
  tags::EditedItems touched_;
};

class TagLibEditableFile final : public EditableFile {
 public:
  // stream_ refers to *table_, which works because table_ is declared before it and so is
  // initialised first and destroyed last.
  TagLibEditableFile(std::optional<Container> container, std::unique_ptr<PieceTable> table)
      : container_(container), table_(std::move(table)), stream_(*table_, true) {}

  Status read(ReadMode mode) override {
    Status read = guarded(Step::read, [&] { return read_content(mode); });
    unreadable_ = unreadable_ || table_->read_error();
    if (!read.ok()) file_.reset();
    return read;
  }

  bool unreadable() const override { return unreadable_; }

  WritableTag* find_tag(TagType type) override {
    if (!file_) return nullptr;
    // Asked before tags_cleared_, so that a tag inserted after a read without tags is still found.
    // Returning the same wrapper also keeps one record of everything the edit touched.
    if (auto found = writers_.find(type); found != writers_.end()) return found->second.get();
    if (tags_cleared_ || !holds(type)) return nullptr;
    return adopt(type);
  }

  void insert_tag(TagType type) override {
    if (!file_ || !can_hold(type)) return;
    // adopt() replaces the entry this type has in writers_, so a pointer given out earlier for the
    // same type is no longer valid.
    WritableTag* tag = adopt(type);
    if (!tag) return;
    // TagLib may have handed back a tag with content, so it is emptied here. Noting the type in
    // inserted_ then gets even an empty tag written, whatever changed() says.
    tag->clear();
    inserted_.insert(type);
  }

  Status save() override {
    return guarded(Step::save, [this] { return save_edits(); });
  }

 private:
  Status read_content(ReadMode mode) {
    if (!container_) {
      const auto extension = name_extension(last_component(table_->path()));
      return Status::failure(
          extension
              ? "no supported audio container has the extension \"" + std::string(*extension) + "\""
              : std::string("the file name has no extension naming an audio container"));
    }
    const tags::CutClaims cut = tags::cut_claims_to_holders(*container_, stream_);
    if (Status shown = show_taglib_what_it_can_read(mode); !shown.ok()) return shown;
    auto file = parse_checked(*container_, stream_);
    if (!file.ok()) return Status::failure(file.error());
    file_ = std::move(file.value());
    tags::lay_out_cut_tags_anew(*file_, cut);
    tags_cleared_ = mode == ReadMode::without_tags;
    original_shape_ = shape_of(*file_);
    return Status::success();
  }

  Status save_edits() {
    if (!file_) return Status::failure("the file was not read");
    remove_abandoned_replacements(table_->path());
    if (!any_to_write()) return Status::success();  // no value changed: the file stays as it is
    if (const Status kept = check_items_kept(); !kept.ok()) return kept;
    if (!write_tags() || table_->fault()) {
      return Status::failure(table_->fault().value_or("the tag library could not write the file"));
    }
    if (const Status kept = tags::check_only_tags_changed(*container_, *table_); !kept.ok()) {
      return kept;
    }
    std::vector<tags::WrittenTag> written;
    for (const auto& [type, tag] : writers_) written.push_back(tag->written());
    if (const Status read_back = tags::check_read_back(*table_, written); !read_back.ok()) {
      return read_back;
    }
    file_.reset();  // TagLib's view of the content ends here; the table holds the result
    const Container container = *container_;
    const AudioShape before = original_shape_;
    return table_->commit([container, before](TagLib::IOStream& edited) {
      auto file = parse_checked(container, edited);
      if (!file.ok()) return Status::failure("the new version does not read back: " + file.error());
      const AudioShape after = shape_of(*file.value());
      if (after != before) {
        return Status::failure("the new version's audio (" + after.text() +
                               ") differs from the old (" + before.text() + ")");
      }
      return Status::success();
    });
  }

  // Edits, in the piece table only, the structures TagLib would misread. TagLib would carry a
  // damaged MP4 tag into the save, and a FLAC comment it must not parse fails the relaxed read:
  // without tags, each is hidden from TagLib, which then writes a fresh one. A WAV data chunk
  // that gives no length of its own gets that of the audio up to the end of the file (where there
  // is none, the save keeps it at the end).
  Status show_taglib_what_it_can_read(ReadMode mode) {
    if (container_ == Container::mp4) {
      if (const auto udta = tags::find_damaged_mp4_metadata(stream_)) {
        if (mode == ReadMode::relaxed) {
          return Status::failure("damaged MP4 tag: the boxes in the udta at byte " +
                                 std::to_string(*udta) + " do not fit inside one another");
        }
        tags::mask_as_free_box(stream_, *udta);
      }
    }
    if (container_ == Container::flac && mode == ReadMode::without_tags) {
      if (const auto comment = tags::flac_comment_block_range(stream_);
          comment && tags::vorbis_comment_fields_wrap(stream_, *comment)) {
        tags::mask_as_padding(stream_, *comment);
      }
    }
    if (container_ == Container::wav) empty_wav_data_ = tags::close_open_wav_data(stream_);
    return Status::success();
  }

  // Runs read() or save(), which read the file through the table. Where a read failed, its error
  // is the answer, whatever the parsers made of the bytes that were missing (a failure, an
  // exception); memory that ran out is said so.
  enum class Step { read, save };
  template <typename Run>
  Status guarded(Step step, Run run) {
    const char* doing = step == Step::read ? "read" : "save";
    Status status = Status::success();
    try {
      status = run();
    } catch (const std::bad_alloc&) {
      unreadable_ = true;
      return Status::failure(std::string("not enough memory to ") + doing + " the file");
    } catch (const std::exception&) {
      if (!table_->read_error()) throw;
    }
    if (const auto& error = table_->read_error()) {
      return Status::failure(step == Step::read ? *error : "cannot read the file: " + *error);
    }
    return status;
  }

  // Whether the parsed file holds a tag of that type.
  bool holds(TagType type) const {
    TagLib::File* file = file_.get();
    switch (type) {
      case TagType::id3v2:
        if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) return f->hasID3v2Tag();
        if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) return f->hasID3v2Tag();
        if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) return f->hasID3v2Tag();
        return false;
      case TagType::vorbis_comments:
        if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
          // FLAC keeps pictures in blocks of their own beside the comment, so a file with a
          // picture and no comment still counts as holding this tag.
          return f->hasXiphComment() || !f->pictureList().isEmpty();
        }
        // A comment header is part of these Ogg formats, so the tag counts as present even when it
        // has no fields.
        return dynamic_cast<TagLib::Ogg::File*>(file) != nullptr;
      case TagType::mp4_ilst:
        if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) return f->hasMP4Tag();
        return false;
      case TagType::ape:
        if (auto* f = dynamic_cast<TagLib::APE::File*>(file)) return f->hasAPETag();
        if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) return f->hasAPETag();
        if (auto* f = dynamic_cast<TagLib::MPC::File*>(file)) return f->hasAPETag();
        if (auto* f = dynamic_cast<TagLib::WavPack::File*>(file)) return f->hasAPETag();
        return false;
      default:
        return false;
    }
  }

  // Which of the edited tag types each container can hold and TagLib can write.
  bool can_hold(TagType type) const {
    // Only insert_tag() asks this; find_tag() goes by what the file holds. container_ is set
    // whenever file_ is, because read() returns early without it.
    switch (*container_) {
      case Container::mpeg:
      case Container::aac:
        return type == TagType::id3v2 || type == TagType::ape;
      case Container::wav:
      case Container::aiff:
        return type == TagType::id3v2;
      case Container::mp4:
        return type == TagType::mp4_ilst;
      case Container::flac:
        return type == TagType::vorbis_comments || type == TagType::id3v2;
      case Container::ogg_vorbis:
      case Container::opus:
      case Container::speex:
        return type == TagType::vorbis_comments;
      case Container::ape:
      case Container::musepack:
      case Container::wavpack:
        return type == TagType::ape;
    }
    return false;
  }

  // The writer for the file's tag of that type, creating the tag in TagLib where it is missing.
  WritableTag* adopt(TagType type) {
    std::unique_ptr<TagWriter> writer;
    TrackedTag::View view;
    TagLib::File* file = file_.get();
    if (type == TagType::id3v2) {
      TagLib::ID3v2::Tag* tag = nullptr;
      // The file object matches at most one of these casts. Passing true makes TagLib create a
      // missing tag; the WAV and AIFF calls take no such argument.
      if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) tag = f->ID3v2Tag(true);
      if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) tag = f->ID3v2Tag();
      if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) tag = f->tag();
      if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) tag = f->ID3v2Tag(true);
      if (tag) {
        writer = make_id3v2_writer(*tag);
        view = [tag] { return make_id3v2_tag(*tag); };
      }
    } else if (type == TagType::vorbis_comments) {
      if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
        TagLib::Ogg::XiphComment* comment = f->xiphComment(true);
        // The writer gets the file as well, since FLAC pictures belong to the file and not to the
        // comment. The Ogg branch below has no such list and passes null.
        writer = make_vorbis_writer(*comment, f);
        view = [comment, f] { return make_vorbis_tag(*comment, f->pictureList(), {}); };
      } else if (auto* f = dynamic_cast<TagLib::Ogg::File*>(file); f && f->tag()) {
        // Ogg::File declares tag() with the general Tag type, but its subclasses return a
        // XiphComment, which makes the static cast valid.
        auto* comment = static_cast<TagLib::Ogg::XiphComment*>(f->tag());
        writer = make_vorbis_writer(*comment, nullptr);
        view = [comment] { return make_vorbis_tag(*comment, {}, {}); };
      }
    } else if (type == TagType::mp4_ilst) {
      if (auto* f = dynamic_cast<TagLib::MP4::File*>(file); f && f->tag()) {
        TagLib::MP4::Tag* tag = f->tag();
        writer = make_mp4_writer(*tag);
        view = [tag] { return make_mp4_tag(*tag); };
      }
    } else if (type == TagType::ape) {
      TagLib::APE::Tag* tag = nullptr;
      if (auto* f = dynamic_cast<TagLib::APE::File*>(file)) tag = f->APETag(true);
      if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) tag = f->APETag(true);
      if (auto* f = dynamic_cast<TagLib::MPC::File*>(file)) tag = f->APETag(true);
      if (auto* f = dynamic_cast<TagLib::WavPack::File*>(file)) tag = f->APETag(true);
      if (tag) {
        writer = make_ape_writer(*tag);
        view = [tag] { return make_ape_tag(*tag); };
      }
    }
    // No writer means the file's class has no tag of this type; writers_ is left as it was.
    if (!writer) return nullptr;
    auto tracked = std::make_unique<TrackedTag>(std::move(writer), std::move(view));
    return (writers_[type] = std::move(tracked)).get();
  }

  // A tag is written when the request changed one of its values, or created it, or it replaces
  // what the read without tags left out.
  bool to_write(TagType type) const {
    const auto found = writers_.find(type);
    if (found == writers_.end()) return false;
    // For example, a tag obtained by find_tag() and given the values it already had is skipped
    // after a relaxed read, but written after a read without tags.
    return tags_cleared_ || inserted_.count(type) || found->second->changed();
  }

  bool any_to_write() const {
    return std::any_of(writers_.begin(), writers_.end(),
                       [this](const auto& writer) { return to_write(writer.first); });
  }

  // The file's own items that TagLib did not read as they are would be lost to the save
  // (tags/save/unread_items.h); a read without tags keeps none of them anyway.
  Status check_items_kept() {
    if (tags_cleared_) return Status::success();
    std::map<TagType, tags::EditedItems> edits;
    for (const auto& [type, tag] : writers_) {
      if (to_write(type) && !inserted_.count(type)) edits.emplace(type, tag->edited());
    }
    tags::StreamBytes original(stream_);
    return tags::check_unread_items(*container_, *file_, original, edits);
  }

  // Saves the edited tag types only; TagLib's defaults would also add or strip others.
  bool write_tags() {
    TagLib::File* file = file_.get();
    if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) {
      int types = 0;
      if (to_write(TagType::id3v2)) types |= TagLib::MPEG::File::ID3v2;
      if (to_write(TagType::ape)) types |= TagLib::MPEG::File::APE;
      return f->save(types, TagLib::File::StripNone, TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
    }
    if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
      const bool saved =
          f->save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4);
      if (saved && empty_wav_data_) tags::keep_empty_wav_data_last(stream_);
      return saved;
    }
    if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) return f->save(TagLib::ID3v2::v4);
    if (auto* f = dynamic_cast<TagLib::Ogg::File*>(file))
      return tags::save_ogg_comment(*f, stream_);
    return file->save();
  }

  std::optional<Container> container_;
  std::unique_ptr<PieceTable> table_;
  EditStream stream_;
  std::unique_ptr<TagLib::File> file_;  // declared after the stream it reads, so destroyed first
  std::map<TagType, std::unique_ptr<TrackedTag>> writers_;
  std::set<TagType> inserted_;
  bool tags_cleared_ = false;
  bool unreadable_ = false;
  bool empty_wav_data_ = false;  // an open data chunk without audio ends the file
  AudioShape original_shape_;
};

}  // namespace

Outcome<std::unique_ptr<EditableFile>> EditableFile::open(std::string_view path) {
  using Result = Outcome<std::unique_ptr<EditableFile>>;
  auto table = PieceTable::open(path);
  if (!table.ok()) return Result::failure(table.error());
  const auto extension = name_extension(last_component(path));
  // A missing or unsupported extension does not fail the open. The empty value is passed on, and
  // read() turns it into an error.
  const auto container = extension ? container_for_extension(*extension) : std::nullopt;
  return Result::success(std::make_unique<TagLibEditableFile>(container, std::move(table.value())));
}

std::string_view tag_type_name(TagType type) {
  switch (type) {
    case TagType::ape:
      return "Ape";
    case TagType::id3v1:
      return "Id3v1";
    case TagType::id3v2:
      return "Id3v2";
    case TagType::mp4_ilst:
      return "Mp4Ilst";
    case TagType::vorbis_comments:
      return "VorbisComments";
    case TagType::riff_info:
      return "RiffInfo";
    case TagType::aiff_text:
      return "AiffText";
  }
  // Reached only by a value that none of the cases names.
  return "Unknown";
}

}  // namespace quillmoor
