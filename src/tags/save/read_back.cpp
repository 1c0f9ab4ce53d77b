/*
 * Reads the edited content back through TagFile and compares it with the tags as they stood in
 * memory. check_read_back picks out the tag of the container's primary type, and compare looks
 * only at the fields, description and pictures the edit touched. The first mismatch ends the check
 * with a message naming it. Untouched fields are not compared, so a difference there goes
 * unreported.
 */
#include "tags/save/read_back.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "tags/tag_file.h"

namespace quillmoor::tags {
namespace {

const char* field_name(ItemKey key) {
  switch (key) {
    case ItemKey::track_title:
      return "title";
    case ItemKey::track_artist:
      return "artist";
    case ItemKey::album_title:
      return "album";
    case ItemKey::genre:
      return "genre";
    case ItemKey::comment:
      return "comment";
  }
  return "field";
}

// Must agree with the type TagFile gives as a file's primary tag; a written tag of another type is
// skipped by check_read_back.
TagType primary_type(Container container) {
  switch (container) {
    case Container::mp4:
      return TagType::mp4_ilst;
    case Container::flac:
    case Container::ogg_vorbis:
    case Container::opus:
    case Container::speex:
      return TagType::vorbis_comments;
    case Container::ape:
    case Container::musepack:
    case Container::wavpack:
      return TagType::ape;
    default:
      return TagType::id3v2;
  }
}

// The pictures as the type and data of each, in a fixed order: APE keeps them by type, so the
// order of a tag in memory is not the order it is stored in.
std::vector<std::pair<std::uint32_t, std::string>> picture_set(const Tag* tag) {
  std::vector<std::pair<std::uint32_t, std::string>> set;
  if (tag) {
    for (Picture& picture : tag->pictures())
      set.emplace_back(picture.picture_type, std::move(picture.data));
  }
  // Duplicates stay in the list, so a picture stored once but held twice in memory still counts as
  // a difference.
  std::sort(set.begin(), set.end());
  return set;
}

Status differs(const std::string& what) {
  return Status::failure("the new version does not read back as written: its " + what);
}

Status compare(const WrittenTag& written, const Tag* saved) {
  for (const ItemKey key : written.fields) {
    const std::optional<std::string> expected = written.in_memory->first_text(key);
    // A missing tag reads as having no text, so a field the edit removed passes: nothing is
    // expected and nothing found. An expected title that is not found fails as "title is missing";
    // one found but not expected fails as "title differs".
    const std::optional<std::string> found = saved ? saved->first_text(key) : std::nullopt;
    if (found == expected) continue;
    return differs(std::string(field_name(key)) + (found ? " differs" : " is missing"));
  }
  if (written.description) {
    const auto found = saved ? saved->description_text() : std::nullopt;
    if (found != written.in_memory->description_text()) return differs("description differs");
  }
  // A null tag gives an empty set, so removing the last picture along with the whole tag still
  // compares equal.
  if (written.pictures && picture_set(saved) != picture_set(written.in_memory.get())) {
    return differs("pictures differ");
  }
  return Status::success();
}

}  // namespace

Status check_read_back(PieceTable& table, const std::vector<WrittenTag>& written) {
  const auto read = TagFile::read(table.path(), table.edited_file());
  if (!read.ok()) {
    // A fault recorded by the table is reported in place of the parse error, which may only be its
    // consequence.
    if (table.fault()) return Status::failure(*table.fault());
    return Status::failure("the new version does not read back: " + read.error());
  }
  const std::unique_ptr<TagFile>& reread = read.value();
  const TagType primary = primary_type(reread->container());
  for (const WrittenTag& tag : written) {
    if (tag.in_memory->type() != primary) continue;
    const Tag* saved = reread->primary_tag();
    // A tag of another type is treated like no tag at all, so whatever the edit meant to leave in
    // the primary one is reported as missing.
    if (saved && saved->type() != primary) saved = nullptr;
    if (Status status = compare(tag, saved); !status.ok()) return status;
  }
  return Status::success();
}

}  // namespace quillmoor::tags
