/*
 * Runs the two reads being compared and meters their storage access: each metered read or seek
 * first goes through the shared Meter, which counts it and sleeps for any delay, and only then
 * reaches the real file.
 */
#include "side_by_side.h"

#include <benchmark/benchmark.h>
#include <tag.h>

#include <thread>

#include "lib/invoke.h"

namespace quillmoor::bench {

void extract(const std::string& params) {
  char* out = nullptr;
  benchmark::DoNotOptimize(quillmoor::invoke("extract_metadata", params.c_str(), &out));
  quillmoor::free_result_text(out);
}

// Converting each field to UTF-8 makes TagLib produce the text, and DoNotOptimize keeps those
// unused results from being discarded.
void read_with_taglib(const TagLib::FileRef& ref) {
  if (ref.isNull() || !ref.tag()) return;
  const TagLib::Tag* tag = ref.tag();
  benchmark::DoNotOptimize(tag->title().to8Bit(true));
  benchmark::DoNotOptimize(tag->artist().to8Bit(true));
  benchmark::DoNotOptimize(tag->album().to8Bit(true));
  benchmark::DoNotOptimize(tag->genre().to8Bit(true));
  benchmark::DoNotOptimize(tag->comment().to8Bit(true));
  if (ref.audioProperties())
    benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
}

void read_with_taglib(const std::string& file) {
  // The temporary FileRef lives until the call returns, so the tag pointer taken inside stays
  // valid.
  read_with_taglib(TagLib::FileRef(file.c_str(), true, TagLib::AudioProperties::Average));
}

void Meter::request() {
  ++requests;
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

void Meter::seek() {
  ++seeks;
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

Outcome<std::size_t> MeteredFile::read_at(std::uint64_t offset, char* buffer,
                                          std::size_t length) const {
  meter_.request();
  auto got = file_.read_at(offset, buffer, length);
  // A failed read still counts as a request but adds no bytes.
  if (got.ok()) meter_.bytes += static_cast<std::int64_t>(got.value());
  return got;
}

TagLib::ByteVector MeteredStream::readBlock(size_t length) {
  meter_.request();
  TagLib::ByteVector data = file_.readBlock(length);
  // Counts what came back, which near the end of the file can be less than length.
  meter_.bytes += data.size();
  return data;
}

void MeteredStream::seek(TagLib::offset_t offset, Position position) {
  meter_.seek();
  file_.seek(offset, position);
}

}  // namespace quillmoor::bench
