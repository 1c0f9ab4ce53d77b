#include "extract/extract_metadata.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/cover_files.h"
#include "extract/description.h"
#include "extract/probe_metadata.h"
#include "extract/text_encoding.h"
#include "json/params.h"
#include "platform/file_extension.h"
#include "platform/save_journal.h"
#include "tags/tag_file.h"

namespace quillmoor {
namespace {

// The tag pass: the playing time, whether or not there is a tag, then the primary tag's fields.
void read_tag_fields(const TagFile& file, Json& metadata) {
  metadata["duration"] = file.duration();
  const Tag* tag = file.primary_tag();
  if (!tag) return;
  constexpr std::pair<ItemKey, const char*> kFields[] = {
      {ItemKey::track_title, "title"},
      {ItemKey::track_artist, "artist"},
      {ItemKey::album_title, "album"},
      {ItemKey::genre, "genre"},
  };
  for (const auto& [key, name] : kFields) {
    if (auto text = tag->first_text(key)) metadata[name] = fix_text_encoding(std::move(*text));
  }
  if (auto comment = tag->first_text(ItemKey::comment)) {
    std::string repaired = fix_text_encoding(std::move(*comment));
    metadata["comment"] = repaired;
    metadata["description"] = std::move(repaired);
  } else if (auto description = tag->description_text()) {
    // Where ffmpeg and audiobook tools keep the synopsis: the probe stage would find it too, but
    // does not run for a file whose tags gave a title and a cover.
    metadata["description"] = fix_text_encoding(std::move(*description));
  }
}

// The tag-picture pass: the primary tag's first picture, whatever its picture type. A cover
// already beside the file (`existing_cover`) answers without the picture's bytes.
bool cover_from_first_picture(std::string_view path, const TagFile& file,
                              std::optional<std::string> existing_cover, Json& metadata) {
  const Tag* tag = file.primary_tag();
  if (!tag || !tag->has_pictures()) return false;
  if (existing_cover) {
    metadata["cover_url"] = std::move(*existing_cover);
    return true;
  }
  const std::vector<Picture> pictures = tag->pictures();
  return !pictures.empty() && cover_from_tag_picture(path, pictures.front(), metadata);
}

}  // namespace

MethodResult handle_extract_metadata(Json params) {
  const std::string* path = find_string_param(params, "file_path");
  if (!path) return MethodResult::failure("Missing file_path");
  const Json* cover_flag = find_param(params, "extract_cover");
  const bool extract_cover = !(cover_flag && cover_flag->is_boolean()) || cover_flag->get<bool>();

  Json metadata = Json::object();
  metadata["format"] = lower_extension(*path);
  metadata["duration"] = 0.0;

  // What a save stopped on its way left half written is its old version again before it is read;
  // where that cannot be done now, the file is read as it is (the next save tries again).
  auto opened = open_for_reading(*path);

  // One parse serves both the tag pass and the tag-picture pass. Where a cover file is already
  // beside the audio file, the tags' pictures are not read from it at all.
  std::optional<std::string> existing_cover =
      extract_cover ? existing_cover_for(*path) : std::nullopt;
  const auto file =
      opened.ok() ? TagFile::open(*path, std::make_unique<ReadOnlyFile>(std::move(opened.value())),
                                  existing_cover ? PictureBytes::not_needed : PictureBytes::needed)
                  : nullptr;
  if (file) read_tag_fields(*file, metadata);
  const bool cover_found =
      extract_cover && file &&
      cover_from_first_picture(*path, *file, std::move(existing_cover), metadata);

  // ffprobe fills what the tags left open. A file whose tags gave a title and a cover starts no
  // process at all, the common case of a tagged library.
  if (!(metadata.contains("title") && cover_found)) {
    probe_metadata(*path, metadata, extract_cover, cover_found);
  }

  refine_description(metadata);
  return MethodResult::success(std::move(metadata));
}

}  // namespace quillmoor
