/*
 * Compares two readings of each tag a save writes, one walked from the file's bytes and one taken
 * from TagLib's parse. check_unread_items() picks the tag types, a helper for each type builds the
 * two lists, and compare() pairs them key by key. A helper that finds no tag of its type returns
 * nothing, and that type is passed over. The first item that fails to pair ends the whole check.
 */
#include "tags/save/unread_items.h"

#include <aifffile.h>
#include <apefile.h>
#include <flacfile.h>
#include <mp4file.h>
#include <mpcfile.h>
#include <mpegfile.h>
#include <oggfile.h>
#include <wavfile.h>
#include <wavpackfile.h>
#include <xiphcomment.h>

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/ape/ape_item_list.h"
#include "tags/flac/flac_blocks.h"
#include "tags/mp4/mp4_item_list.h"
#include "tags/mpeg/id3v2_item_list.h"
#include "tags/ogg/ogg_pages.h"
#include "tags/ogg/vorbis_item_list.h"
#include "tags/riff/riff_chunks.h"
#include "text/utf8.h"

namespace quillmoor::tags {
namespace {

// Both lists of one tag, and what its kind of item is called in messages.
struct TagItems {
  const char* kind;
  std::vector<TagItem> stored;  // from the tag's bytes, in stored order
  std::vector<TagItem> parsed;  // what a save of TagLib's parse writes, in its order
};

// An item that matches none of the three counts as kept, so one with no known field is compared
// whatever the edit replaced.
bool is_edited(const TagItem& item, const EditedItems& edits) {
  return (item.field && edits.fields.count(*item.field)) ||
         (item.description && edits.description) || (item.picture && edits.pictures);
}

// A key as a message shows it: its characters, but control characters and bytes that are not
// UTF-8 (a freeform MP4 name may hold any) as \xNN.
std::string shown(std::string_view key) {
  std::string text;
  for (std::size_t at = 0; at < key.size();) {
    const std::size_t start = at;
    // The loop relies on next_code_point() moving `at` forward even where it yields nothing; the
    // bytes from `start` to `at` are then escaped one by one below.
    const std::optional<char32_t> c = next_code_point(key, at);
    if (c && *c >= 0x20 && *c != 0x7f) {
      text.append(key.substr(start, at - start));
      continue;
    }
    for (std::size_t i = start; i < at; ++i) {
      // Room for a backslash, an x, two digits and the NUL. Without the cast below, a char that is
      // signed would widen to a negative int, and byte 0x80 would come out as \xff.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(key[i]));
      text += escaped;
    }
  }
  return text;
}

// Each stored item that the edit keeps pairs with the next parsed one of its key.
Status compare(const TagItems& items, const EditedItems& edits) {
  // A queue per key, since keys may repeat: with two stored items of one key and one parsed, the
  // first pairs and the second finds the queue empty and fails. The pointers lead into
  // items.parsed, which must not change meanwhile.
  std::map<std::string, std::deque<const TagItem*>> parsed;
  for (const TagItem& item : items.parsed) {
    // Edited items are left out on both sides, so that a parsed item the edit covers cannot stand
    // in for a stored one that is kept.
    if (!is_edited(item, edits)) parsed[item.key].push_back(&item);
  }
  for (const TagItem& item : items.stored) {
    if (is_edited(item, edits)) continue;
    const std::string what = std::string("the ") + items.kind + " " + shown(item.key);
    // For a key the parse lacks, this creates an empty queue, which the next test reports.
    std::deque<const TagItem*>& same_key = parsed[item.key];
    if (same_key.empty()) {
      return Status::failure("the tag library does not read " + what +
                             " that the file holds; a save would drop it");
    }
    const TagItem* read = same_key.front();
    same_key.pop_front();
    if (item.text == ItemText::characters && read->text == ItemText::empty) {
      return Status::failure("the tag library reads the text of " + what +
                             " as empty where the file holds some; a save would blank it");
    }
    // A stored length of 12 against a parsed 5 fails; a parsed text that is longer passes.
    if (read->text_length < item.text_length) {
      return Status::failure("the tag library reads the text of " + what +
                             " only up to a NUL in it; a save would cut what follows");
    }
  }
  // Parsed items still queued are no failure, as nothing stored is lost through them.
  return Status::success();
}

// The casts find which kind of file this is. The frames are looked for at byte 0 unless the file
// is WAV or AIFF, where the tag's chunk gives the offset; without such a chunk the stored list
// stays empty and has nothing to fail on.
std::optional<TagItems> id3v2_tag_items(TagLib::File& file, ByteSource& original) {
  TagLib::ID3v2::Tag* tag = nullptr;
  std::optional<std::uint64_t> offset = 0;
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(&file)) tag = f->ID3v2Tag();
  if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(&file)) {
    tag = f->ID3v2Tag();
    const auto chunk = tag_id3_chunk(original, false);
    offset = chunk ? std::optional(chunk->offset) : std::nullopt;
  }
  if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file)) {
    tag = f->tag();
    const auto chunk = tag_id3_chunk(original, true);
    offset = chunk ? std::optional(chunk->offset) : std::nullopt;
  }
  // TagLib's save writes a FLAC file's ID3v2 tag back (it drops one without frames).
  if (auto* f = dynamic_cast<TagLib::FLAC::File*>(&file); f && f->hasID3v2Tag())
    tag = f->ID3v2Tag();
  if (!tag) return std::nullopt;
  TagItems items{"ID3v2 frame", {}, parsed_id3v2_frames(*tag)};
  if (offset) items.stored = stored_id3v2_frames(original, *offset);
  return items;
}

// Has three results: a failure when the stored fields cannot be walked, success holding nothing
// when TagLib has no comment, and otherwise both lists.
Outcome<std::optional<TagItems>> vorbis_tag_items(Container container, TagLib::File& file,
                                                  ByteSource& original) {
  using Result = Outcome<std::optional<TagItems>>;
  TagItems items{"Vorbis comment field", {}, {}};
  TagLib::Ogg::XiphComment* comment = nullptr;
  // Stays unset when the file has no comment block or packet, which differs from a walk that was
  // tried and failed.
  std::optional<Outcome<std::vector<TagItem>>> stored;
  if (auto* f = dynamic_cast<TagLib::FLAC::File*>(&file)) {
    comment = f->xiphComment();
    if (const auto block = flac_comment_block_range(original)) {
      stored = stored_vorbis_fields(original, *block);
    }
  } else if (dynamic_cast<TagLib::Ogg::File*>(&file)) {
    comment = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag());
    // The comment header is the second packet of these streams, so number 1 counting from 0.
    OggPacket packet(original, 1);
    // The codecs put different lead-ins before the comment, so the fields start at different
    // places in the packet.
    const std::size_t mark = container == Container::opus    ? kOpusMark
                             : container == Container::speex ? kSpeexMark
                                                             : kVorbisMark;
    if (packet.found()) stored = stored_vorbis_fields(packet, ogg_comment_range(packet, mark));
  }
  if (!comment) return Result::success(std::nullopt);
  if (stored) {
    if (!stored->ok()) return Result::failure(stored->error());
    items.stored = std::move(stored->value());
  }
  items.parsed = parsed_vorbis_fields(*comment);
  return Result::success(std::move(items));
}

std::optional<TagItems> mp4_tag_items(TagLib::File& file, ByteSource& original) {
  auto* f = dynamic_cast<TagLib::MP4::File*>(&file);
  if (!f || !f->tag()) return std::nullopt;
  return TagItems{"MP4 item", stored_mp4_items(original), parsed_mp4_items(*f->tag())};
}

// Without a footer in the file's bytes the stored list stays empty, and a tag that TagLib holds
// then passes.
std::optional<TagItems> ape_tag_items(TagLib::File& file, ByteSource& original) {
  const TagLib::APE::Tag* tag = nullptr;
  if (auto* f = dynamic_cast<TagLib::APE::File*>(&file)) tag = f->APETag();
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(&file)) tag = f->APETag();
  if (auto* f = dynamic_cast<TagLib::MPC::File*>(&file)) tag = f->APETag();
  if (auto* f = dynamic_cast<TagLib::WavPack::File*>(&file)) tag = f->APETag();
  if (!tag) return std::nullopt;
  TagItems items{"APE item", {}, {}};
  if (const auto footer = find_ape_footer(original))
    items.stored = stored_ape_items(original, *footer);
  items.parsed = parsed_ape_items(*tag);
  return items;
}

}  // namespace

Status check_unread_items(Container container, TagLib::File& file, ByteSource& original,
                          const std::map<TagType, EditedItems>& edits) {
  std::map<TagType, EditedItems> checked = edits;
  // try_emplace leaves an entry the caller gave as it is. One added here has no edits, so every
  // stored frame must be in the parse.
  if (container == Container::flac) checked.try_emplace(TagType::id3v2);
  for (const auto& [type, edited] : checked) {
    std::optional<TagItems> items;
    switch (type) {
      case TagType::id3v2:
        items = id3v2_tag_items(file, original);
        break;
      case TagType::vorbis_comments: {
        auto vorbis = vorbis_tag_items(container, file, original);
        if (!vorbis.ok()) return Status::failure(vorbis.error());
        items = std::move(vorbis.value());
        break;
      }
      case TagType::mp4_ilst:
        items = mp4_tag_items(file, original);
        break;
      case TagType::ape:
        items = ape_tag_items(file, original);
        break;
      // Tag types without a walk of their own leave `items` unset and are skipped.
      default:
        break;
    }
    if (!items) continue;
    if (Status status = compare(*items, edited); !status.ok()) return status;
  }
  return Status::success();
}

}  // namespace quillmoor::tags
