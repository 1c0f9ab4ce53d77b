#include "tags/ogg/ogg_chain.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "tags/ogg/ogg_pages.h"
#include "tags/toolkit/sample_duration.h"

namespace quillmoor::tags {
namespace {

// A page's header, segment table and data at their largest.
constexpr std::uint64_t kLongestPage = 27 + 255 + 255 * 255;
// How much is searched for a page at a time: pages are a few KiB long as encoders write them.
constexpr std::size_t kSearchStep = 16 * 1024;
// The page headers a walk may look at: a chain of a few thousand streams takes a few hundred
// each, and a file made of capture patterns ends the walk within milliseconds.
constexpr std::size_t kMostLooks = 500'000;

// One stream of the chain: the granule position that times it, and where the next one starts.
struct Link {
  std::int64_t last_granule = -1;
  std::optional<std::uint64_t> next;
};

class ChainWalk {
 public:
  explicit ChainWalk(ByteSource& file) : file_(file) {}

  // The page at `offset`, when it ends where the file does or another page starts: a capture
  // pattern inside a packet's data seldom passes both.
  std::optional<OggPage> page_at(std::uint64_t offset) {
    if (looks_left_ == 0) return std::nullopt;
    --looks_left_;
    auto page = ogg_page(file_, offset);
    if (!page) return std::nullopt;
    const std::uint64_t end = page->offset + page->size;
    if (end != file_.size() && file_.read(end, 4) != "OggS") return std::nullopt;
    return page;
  }

  // The stream whose first page is `first`. The file's last page ends the last stream; another
  // stream ends before the first page of another serial number, which lies past every page of
  // its own: bisection over the serial numbers narrows it to a few pages, walked one by one. That
  // page must begin a stream and follow more than the first page of this one: the first pages of
  // streams interleaved in one file (a video's and its sound's) come together at its start.
  std::optional<Link> link_from(const OggPage& first, const OggPage& file_last) {
    if (file_last.serial == first.serial) return Link{file_last.granule_position, std::nullopt};
    std::uint64_t low = first.offset, high = file_.size();
    while (high - low > 2 * kLongestPage) {
      const auto probe = page_from(low + (high - low) / 2);
      if (!probe) return std::nullopt;
      (probe->serial == first.serial ? low : high) = probe->offset;
    }
    Link link;
    std::uint64_t last_page = first.offset;  // of this stream
    for (std::uint64_t at = low;;) {
      const auto page = page_at(at);
      if (!page) return std::nullopt;
      if (page->serial != first.serial) {
        if (!page->first_of_stream || last_page == first.offset) return std::nullopt;
        link.next = page->offset;
        return link;
      }
      if (page->granule_position >= 0) link.last_granule = page->granule_position;
      last_page = page->offset;
      at = page->offset + page->size;
    }
  }

 private:
  // The first page that starts at or after `from`, within the length of the longest page.
  std::optional<OggPage> page_from(std::uint64_t from) {
    std::string block;
    for (std::uint64_t at = from; at < from + kLongestPage && at < file_.size();
         at += kSearchStep) {
      file_.read_into(at, kSearchStep + 3, block);
      for (auto i = block.find("OggS"); i < kSearchStep && i != std::string::npos;
           i = block.find("OggS", i + 1)) {
        if (auto page = page_at(at + i)) return page;
        if (looks_left_ == 0) return std::nullopt;
      }
    }
    return std::nullopt;
  }

  ByteSource& file_;
  std::size_t looks_left_ = kMostLooks;
};

// The stream's identification header, the first packet on its first page.
std::optional<OggTiming> timing(ByteSource& file, const OggPage& first, OggCodec codec) {
  std::size_t length = 0;
  for (const char lacing : first.segments) {
    length += static_cast<unsigned char>(lacing);
    if (static_cast<unsigned char>(lacing) < 255) break;
  }
  return ogg_timing(file.read(ogg_page_data(first), std::min<std::size_t>(length, 64)), codec);
}

}  // namespace

std::optional<double> chained_ogg_duration(ByteSource& file, OggCodec codec) {
  const auto start = find(file, "OggS", 0);
  const auto end = rfind(file, "OggS");
  if (!start || !end) return std::nullopt;
  const auto file_last = ogg_page(file, *end);
  if (!file_last) return std::nullopt;
  ChainWalk walk(file);
  double seconds = 0;
  for (std::optional<std::uint64_t> at = start; at;) {
    const auto first = walk.page_at(*at);
    if (!first || !first->first_of_stream) return std::nullopt;
    const auto stream = timing(file, *first, codec);
    const auto link = walk.link_from(*first, *file_last);
    if (!stream || stream->rate <= 0 || !link || link->last_granule < 0 ||
        first->granule_position < 0) {
      return std::nullopt;
    }
    const std::int64_t frames = link->last_granule - first->granule_position - stream->pre_skip;
    if (frames > 0) {
      seconds += seconds_from_samples(static_cast<std::uint64_t>(frames),
                                      static_cast<std::uint64_t>(stream->rate));
    }
    at = link->next;
  }
  return seconds;
}

}  // namespace quillmoor::tags
