#include "tags/mpeg/adts_file.h"

#include <id3v2header.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "tags/stream/byte_source.h"
#include "tags/toolkit/sample_duration.h"

namespace quillmoor {
namespace {

// Bytes that may sit between the tag and the first frame before the content counts as not ADTS.
constexpr TagLib::offset_t kJunkAllowance = 1024;
constexpr unsigned kHeaderSize = 7;
constexpr unsigned kWindowSize = 64 * 1024;
constexpr int kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};

struct FrameHeader {
  unsigned length = 0;  // of the whole frame, header included
  unsigned rate_index = 0;
  unsigned blocks = 0;  // raw data blocks of 1024 samples each
};

std::optional<FrameHeader> parse_header(const unsigned char* p) {
  // Sync word, then layer 0 (bits 1-2 of the second byte).
  if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) return std::nullopt;
  FrameHeader header;
  header.rate_index = (p[2] >> 2) & 0x0F;
  if (header.rate_index >= std::size(kSampleRates)) return std::nullopt;
  header.length = ((p[3] & 0x03u) << 11) | (p[4] << 3) | (p[5] >> 5);
  const bool has_crc = (p[1] & 0x01) == 0;
  if (header.length < kHeaderSize + (has_crc ? 2 : 0)) return std::nullopt;
  header.blocks = (p[6] & 0x03u) + 1;
  return header;
}

// Sequential reads through one window of the file: in place where the file lends its bytes so,
// else a copy.
class Window {
 public:
  explicit Window(tags::ByteSource& file) : file_(file), size_(file.size()) {}

  // The `size` bytes at `offset`, or null when the file ends before them.
  const unsigned char* at(std::uint64_t offset, unsigned size) {
    if (offset < start_ || offset + size > start_ + bytes_.size()) {
      if (offset >= size_) return nullptr;
      bytes_ = file_.look(
          offset, static_cast<std::size_t>(std::min<std::uint64_t>(kWindowSize, size_ - offset)),
          copy_);
      start_ = offset;
      if (bytes_.size() < size) return nullptr;
    }
    return reinterpret_cast<const unsigned char*>(bytes_.data()) + (offset - start_);
  }

 private:
  tags::ByteSource& file_;
  const std::uint64_t size_;
  std::string copy_;
  std::string_view bytes_;
  std::uint64_t start_ = 0;
};

}  // namespace

AdtsFile::AdtsFile(TagLib::IOStream* stream, const TagLib::ID3v2::FrameFactory* frames)
    : TagLib::File(stream) {
  if (isOpen()) read(stream, frames);
}

AdtsFile::~AdtsFile() = default;

void AdtsFile::read(TagLib::IOStream* stream, const TagLib::ID3v2::FrameFactory* frames) {
  TagLib::offset_t audio_start = 0;
  seek(0);
  if (readBlock(3) == TagLib::ID3v2::Header::fileIdentifier()) {
    id3v2_ = std::make_unique<TagLib::ID3v2::Tag>(this, 0, frames);
    audio_start = id3v2_->header()->completeTagSize();
  }

  const TagLib::offset_t file_length = length();
  // Our streams lend their bytes in place (tags/stream/byte_source.h); another is read through.
  std::optional<tags::StreamBytes> through;
  auto* bytes = dynamic_cast<tags::ByteSource*>(stream);
  if (!bytes) bytes = &through.emplace(*stream);
  Window window(*bytes);
  const auto frame_at = [&](TagLib::offset_t offset) -> std::optional<FrameHeader> {
    const unsigned char* p = window.at(static_cast<std::uint64_t>(offset), kHeaderSize);
    return p ? parse_header(p) : std::nullopt;
  };

  // The first frame is one whose successor is a frame too (or the end of the file), so that a
  // stray sync word in the junk is not taken for one.
  TagLib::offset_t offset = audio_start;
  std::optional<FrameHeader> first;
  for (; offset <= audio_start + kJunkAllowance; ++offset) {
    first = frame_at(offset);
    if (!first) continue;
    const TagLib::offset_t next = offset + first->length;
    if (next == file_length) break;
    const auto successor = frame_at(next);
    if (successor && successor->rate_index == first->rate_index) break;
    first.reset();
  }
  if (!first) {
    setValid(false);
    return;
  }

  // Whole frames only: a frame cut short by the end of the file, or anything after the last
  // frame (an ID3v1 or APE tag), ends the count.
  std::uint64_t samples = 0;
  while (true) {
    const auto header = frame_at(offset);
    if (!header || header->rate_index != first->rate_index) break;
    if (offset + header->length > file_length) break;
    samples += header->blocks * 1024ull;
    offset += header->length;
  }
  duration_ = seconds_from_samples(samples, kSampleRates[first->rate_index]);
}

}  // namespace quillmoor
