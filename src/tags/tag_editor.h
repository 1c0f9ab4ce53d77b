// Editing one tag of an audio file and saving it without risking the file. An EditableFile
// reads the file through a piece table (tags/stream/edit_stream.h), so nothing reaches the disk
// before save(), and save() writes only the tag types that were edited, replacing the file
// atomically when the audio has to move. Not thread-safe: one request owns an EditableFile and its
// tags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "tags/tag_model.h"

namespace quillmoor {

// A tag being edited, through the format-independent keys of the tag model. Belongs to the
// EditableFile that gave it out.
class WritableTag {
 public:
  virtual ~WritableTag() = default;

  // Removes every item under the key's native field(s); for the ID3v2 comment, the COMM frames
  // without a description of their own (Tag::first_text).
  virtual void remove_items(ItemKey key) = 0;
  // Adds `text` (UTF-8) under the key's native field, as an ID3v2 comment with language "XXX"
  // and an empty description for the comment key.
  virtual void insert_text(ItemKey key, const std::string& text) = 0;
  // Replaces the text of each of the format's description fields (Tag::description_text) that
  // the tag holds; adds none.
  virtual void update_description_fields(const std::string& /*text*/) {}
  // Removes every picture whose type `matches`. Formats whose pictures carry no type (MP4) treat
  // theirs as type 0.
  virtual void remove_pictures(const std::function<bool(std::uint32_t type)>& matches) = 0;
  // Appends a picture after the ones the tag holds.
  virtual void add_picture(const Picture& picture) = 0;
  // Removes every item and picture.
  virtual void clear() = 0;
};

class EditableFile {
 public:
  // How read() treats the file's tags: the relaxed read keeps them, and fails on damaged tag
  // data it cannot skip; the second attempt parses the audio structure only and starts every tag
  // of the file empty.
  enum class ReadMode { relaxed, without_tags };

  // Opens `path` for reading (nothing is written before save()). Fails with the operating
  // system's error text.
  static Outcome<std::unique_ptr<EditableFile>> open(std::string_view path);

  virtual ~EditableFile() = default;

  // Parses the file as the container its extension names. Fails with a text saying why (no
  // supported container for the extension, damaged data; the system's text where the file could
  // not be read). Once per EditableFile.
  virtual Status read(ReadMode mode) = 0;
  // Whether read() failed because the file could not be read (a read the system failed, a file
  // shorter than it was when opened, memory that ran out) rather than for its content: no second
  // attempt mends that.
  virtual bool unreadable() const = 0;

  // The file's tag of that type, or null when it holds none.
  virtual WritableTag* find_tag(TagType type) = 0;
  // Adds an empty tag of that type, replacing one the file holds; does nothing when the
  // container cannot hold that type.
  virtual void insert_tag(TagType type) = 0;

  // Writes the tags that find_tag() or insert_tag() gave out into the file, ID3v2 as version
  // 2.4 (in its "ID3 " chunk in WAV and AIFF), other tags left as they are. A tag whose values
  // the edit left as they were is not written, so a save that changes no value writes nothing; a
  // tag that fits in the old one's space and padding is written over it, the audio staying in
  // place; a tag that outgrows it is laid out anew with 1024 bytes of padding where the format
  // pads (MP4 pads its ilst to a whole KiB). An old tag that claims more than its chunk, box or
  // file holds is read as far as that holds (tags/save/claim_bounds.h), and an ID3v2 tag so cut is
  // laid out anew; a save that would grow the file by more than its tags and their padding fails
  // (tags/save/size_check.h). A save that would drop, blank or cut an item of the file that the
  // edit keeps, because TagLib read it otherwise than the tag's bytes hold it, fails
  // (tags/save/unread_items.h). Before anything is written, the edited content is read back as the
  // reader reads files: the fields and pictures the edit touched must read back as the edited tag
  // holds them. Before the file is replaced, the new version is read back and its audio
  // properties compared with the old ones. Any failure leaves the file byte-identical (but for a
  // disk that fails so that an in-place write cannot be undone at once: the failure says so, and
  // the next call restores the file, platform/save_journal.h); a read of the file that fails fails
  // the save with the system's text. First removes what killed saves of the same file left beside
  // it.
  virtual Status save() = 0;
};

// The name a log line gives a tag type ("Id3v2", "Mp4Ilst", ...).
std::string_view tag_type_name(TagType type);

}  // namespace quillmoor
