#include "tags/mp4/mp4_atom_check.h"

#include <optional>
#include <string>
#include <vector>

#include "tags/mp4/mp4_boxes.h"
#include "tags/mp4/mp4_walk.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {
namespace {

// A box name for a message: its bytes, each one outside printable ASCII as '?'.
std::string printable(std::string name) {
  for (char& c : name) {
    if (c < 0x20 || c > 0x7e || c == '"') c = '?';
  }
  return name;
}

class AtomCheck {
 public:
  explicit AtomCheck(ByteSource& file) : file_(file), size_(file.size()) {}

  void box(const Mp4Box& box, const std::vector<Mp4Box>& path) {
    // TagLib updates the tables of the first moov only.
    if (path.empty()) {
      if (box.name == "moov" && !first_moov_) first_moov_ = box.offset;
      return;
    }
    if (path.front().offset == first_moov_ && (box.name == "stco" || box.name == "co64")) {
      check_table(box, box.name == "stco" ? 4 : 8);
    }
  }

  void damaged(const Mp4Damage& damage, const std::vector<Mp4Box>& path) {
    if (damage.kind == Mp4Damage::Kind::too_deep) {
      fail("the atoms nest more than " + std::to_string(kMaxMp4Depth) + " deep");
    } else if (damage.kind == Mp4Damage::Kind::past_end) {
      // TagLib 1.x trusted such a claim and wrote zeros to fill it out. Only the audio of a
      // download cut short (a top-level mdat, which nothing can follow) may end early.
      if (path.empty() && damage.box.name == "mdat") return;
      fail("the box \"" + printable(damage.box.name) + "\" at byte " +
           std::to_string(damage.box.offset) + " claims " + std::to_string(damage.box.length) +
           " bytes, past the end of the file");
    }
  }

  Status status() const { return status_; }

 private:
  void check_table(const Mp4Box& table, std::uint64_t entry_size) {
    const std::string where =
        "the " + table.name + " table at byte " + std::to_string(table.offset);
    if (table.length < 16 || table.offset > size_ - table.length) {
      fail(where + " does not fit in the file");
      return;
    }
    const std::uint64_t count = big_endian(file_.read(table.offset + 12, 4));
    if (count > (table.length - 16) / entry_size) {
      fail(where + " claims " + std::to_string(count) + " entries, more than its atom holds");
    }
  }

  void fail(std::string reason) {
    if (status_.ok()) status_ = Status::failure(std::move(reason));
  }

  ByteSource& file_;
  const std::uint64_t size_;
  std::optional<std::uint64_t> first_moov_;
  Status status_ = Status::success();
};

}  // namespace

Status check_mp4_atoms(TagLib::IOStream& stream) {
  StreamBytes file(stream);
  AtomCheck check(file);
  walk_mp4(
      file, Mp4WalkEnd::with_taglib,
      [&](const Mp4Box& box, const std::vector<Mp4Box>& path) { check.box(box, path); },
      [&](const Mp4Damage& damage, const std::vector<Mp4Box>& path) {
        check.damaged(damage, path);
      });
  return check.status();
}

}  // namespace quillmoor::tags
