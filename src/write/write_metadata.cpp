/*
 * Puts the text fields and cover of one request into an audio file's tag. The handler works in
 * stages: check the path, put back a half-finished save, open and parse, find or create the tag,
 * edit it, save. Each stage returns at its first failure, so file.save() is reached only when all
 * edits succeeded. The file's extension alone picks the tag type, and a table maps request
 * parameters to tag items.
 */
#include "write/write_metadata.h"

#include <array>
#include <string>

#include "json/json_writer.h"
#include "json/params.h"
#include "platform/file_extension.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/save_journal.h"
#include "tags/tag_editor.h"
#include "write/apply_cover.h"

namespace quillmoor {
namespace {

// Ties a request parameter to the tag item it fills. The loop in handle_write_metadata runs on
// these rows, so another plain text field takes a new row and a larger array size.
struct TextField {
  const char* param;
  const char* log_text;  // null: the value is not logged
  ItemKey key;
};

constexpr std::array<TextField, 5> kTextFields = {{
    {"title", "Setting title: ", ItemKey::track_title},
    {"artist", "Setting artist: ", ItemKey::track_artist},
    {"album", "Setting album: ", ItemKey::album_title},
    {"genre", "Setting genre: ", ItemKey::genre},
    {"description", nullptr, ItemKey::comment},
}};

// Goes by the name, not the content: "book.m4b" gives mp4_ilst even if the bytes are something
// else.
TagType tag_type_for(std::string_view path) {
  const std::string extension = lower_extension(path);
  if (extension == "ape") return TagType::ape;
  if (extension == "m4a" || extension == "mp4" || extension == "m4b") return TagType::mp4_ilst;
  if (extension == "flac" || extension == "ogg" || extension == "opus")
    return TagType::vorbis_comments;
  // Every other extension, or none, ends here. A container that takes no ID3v2 tag is found out
  // later, when the handler looks the tag up again.
  return TagType::id3v2;
}

MethodResult fail(const std::string& message) { return MethodResult::failure(message); }

MethodResult fail_logged(const std::string& message) {
  log_line(message);
  return MethodResult::failure(message);
}

// The opened file parsed with its tags, or reopened and parsed without them when they are what
// fails. A file that could not be read is not taken for one with damaged tags.
Outcome<std::unique_ptr<EditableFile>> read_with_retry(std::unique_ptr<EditableFile> file,
                                                       const std::string& path) {
  using Result = Outcome<std::unique_ptr<EditableFile>>;
  const Status relaxed = file->read(EditableFile::ReadMode::relaxed);
  if (relaxed.ok()) return Result::success(std::move(file));
  // Has to be asked before the retry: after a mere read error, parsing without tags could succeed
  // and the edit would then start from an empty tag.
  if (file->unreadable()) {
    log_line("Failed to read file: " + relaxed.error());
    return Result::failure("Failed to read file: " + relaxed.error());
  }
  // Destroys the first object before the path is opened again, so the two never hold the file
  // together.
  file.reset();

  log_line("Failed to read file tags with Relaxed mode: " + relaxed.error());
  log_line("Attempting to read without tags...");
  auto again = EditableFile::open(path);
  if (!again.ok()) return Result::failure("Failed to reopen file: " + again.error());
  const Status bare = again.value()->read(EditableFile::ReadMode::without_tags);
  if (!bare.ok())
    return Result::failure("Failed to read file (even without tags): " + bare.error());
  log_line("Successfully read file structure (tags ignored/cleared)");
  return again;
}

}  // namespace

MethodResult handle_write_metadata(Json params) {
  const std::string* path_param = find_string_param(params, "file_path");
  if (!path_param) return fail("Missing file_path");
  const std::string path = *path_param;
  if (entry_missing(path)) return fail_logged("File not found: " + path);
  log_line("Writing metadata to: " + path);
  log_line("Params: " + to_json_text(params));

  // A save stopped on its way leaves the old version to be put back before anything reads it.
  const auto restored = restore_interrupted_save(path);
  if (!restored.ok()) return fail_logged("Failed to open file: " + restored.error());
  if (restored.value())
    log_line("Restored the old version of the file, which an interrupted save left half written");

  auto opened = EditableFile::open(path);
  if (!opened.ok()) return fail_logged("Failed to open file: " + opened.error());
  auto read = read_with_retry(std::move(opened.value()), path);
  if (!read.ok()) return fail(read.error());
  // `read` owns the parsed file until the handler returns. After a retry this is not the object
  // that was opened above.
  EditableFile& file = *read.value();

  const TagType type = tag_type_for(path);
  WritableTag* tag = file.find_tag(type);
  if (!tag) {
    log_line("Creating new tag of type: " + std::string(tag_type_name(type)));
    file.insert_tag(type);
    // The second lookup shows whether the insertion worked; null means this file cannot carry a
    // tag of that type.
    tag = file.find_tag(type);
    if (!tag) return fail("Failed to get tag");
  }

  for (const TextField& field : kTextFields) {
    const std::string* value = find_string_param(params, field.param);
    // An absent parameter leaves its item as it was. An empty string gets no special treatment
    // here: the old items go and "" is inserted.
    if (!value) continue;
    log_line(field.log_text ? field.log_text + *value : "Setting comment/description");
    // Removing first makes this a replacement: a file with two artist items ends up with just the
    // one given.
    tag->remove_items(field.key);
    tag->insert_text(field.key, *value);
    // Players that show the format's own description field would keep the old synopsis.
    if (field.key == ItemKey::comment) tag->update_description_fields(*value);
  }

  if (const std::string* cover_path = find_string_param(params, "cover_path")) {
    const Status cover = apply_cover(*tag, *cover_path, path);
    // Returning here skips file.save(), so the text fields set above are dropped along with the
    // cover.
    if (!cover.ok()) return fail(cover.error());
  }

  const Status saved = file.save();
  if (!saved.ok()) return fail_logged("Failed to save tags: " + saved.error());
  log_line("Metadata saved successfully");
  return MethodResult::success(Json{{"status", "success"}});
}

}  // namespace quillmoor
