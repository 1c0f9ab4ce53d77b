#include "tags/mp4/mp4_atom_check.h"

#include <tbytevector.h>

#include <string>
#include <string_view>

#include "tags/mp4/mp4_boxes.h"

namespace quillmoor::tags {
namespace {

std::string_view text(const TagLib::ByteVector& name) { return {name.data(), name.size()}; }

// A box name for a message: its bytes, each one outside printable ASCII as '?'.
std::string printable(const TagLib::ByteVector& name) {
  std::string text(name.data(), name.size());
  for (char& c : text) {
    if (c < 0x20 || c > 0x7e || c == '"') c = '?';
  }
  return text;
}

class AtomWalk {
 public:
  explicit AtomWalk(TagLib::IOStream& stream) : stream_(stream), length_(stream.length()) {}

  Status run() {
    stream_.seek(0);
    while (status_.ok() && stream_.tell() < length_) {
      if (atom(0, false) == 0) break;
    }
    return status_;
  }

 private:
  // Mirrors TagLib's MP4::Atom constructor; returns the atom's length, 0 where TagLib stops.
  TagLib::offset_t atom(int depth, bool in_moov) {
    if (depth > kMaxMp4Depth)
      return fail("the atoms nest more than " + std::to_string(kMaxMp4Depth) + " deep");
    const TagLib::offset_t offset = stream_.tell();
    const TagLib::ByteVector header = stream_.readBlock(8);
    if (header.size() != 8) return stop();
    TagLib::offset_t length = header.toUInt();
    if (length == 0) {
      length = length_ - offset;
    } else if (length == 1) {
      length = stream_.readBlock(8).toLongLong();
    }
    if (length < 8) return stop();
    const TagLib::ByteVector name = header.mid(4, 4);
    // TagLib 1.x trusted such a claim and wrote zeros to fill it out. Only the audio of a download
    // cut short (a top-level mdat, which nothing can follow) may end early.
    if (length > length_ - offset) {
      if (depth == 0 && name == "mdat") return stop();
      return fail("the box \"" + printable(name) + "\" at byte " + std::to_string(offset) +
                  " claims " + std::to_string(length) + " bytes, past the end of the file");
    }
    if (depth == 0 && name == "moov") {
      in_moov = !seen_moov_;  // TagLib updates the tables of the first moov only
      seen_moov_ = true;
    }
    if (in_moov && (name == "stco" || name == "co64")) {
      check_table(name == "stco" ? "stco" : "co64", offset, length, name == "stco" ? 4 : 8);
    }
    if (!is_mp4_container(text(name))) {
      stream_.seek(offset + length);
      return length;
    }
    if (name == "meta") {
      const TagLib::offset_t after = stream_.tell();
      const bool full_atom = !is_mp4_meta_child(text(stream_.readBlock(8).mid(4, 4)));
      stream_.seek(after + (full_atom ? 4 : 0));
    } else if (name == "stsd") {
      stream_.seek(8, TagLib::IOStream::Current);
    }
    while (status_.ok() && stream_.tell() < offset + length) {
      if (atom(depth + 1, in_moov) == 0) break;
    }
    return length;
  }

  void check_table(const char* name, TagLib::offset_t offset, TagLib::offset_t length,
                   TagLib::offset_t entry_size) {
    const std::string where =
        std::string("the ") + name + " table at byte " + std::to_string(offset);
    if (length < 16 || offset > length_ - length) {
      fail(where + " does not fit in the file");
      return;
    }
    const TagLib::offset_t resume = stream_.tell();
    stream_.seek(offset + 12);
    const unsigned int count = stream_.readBlock(4).toUInt();
    stream_.seek(resume);
    if (count > (length - 16) / entry_size) {
      fail(where + " claims " + std::to_string(count) + " entries, more than its atom holds");
    }
  }

  TagLib::offset_t stop() {
    stream_.seek(0, TagLib::IOStream::End);
    return 0;
  }

  TagLib::offset_t fail(std::string reason) {
    if (status_.ok()) status_ = Status::failure(std::move(reason));
    return 0;
  }

  TagLib::IOStream& stream_;
  const TagLib::offset_t length_;
  bool seen_moov_ = false;
  Status status_ = Status::success();
};

}  // namespace

Status check_mp4_atoms(TagLib::IOStream& stream) { return AtomWalk(stream).run(); }

}  // namespace quillmoor::tags
