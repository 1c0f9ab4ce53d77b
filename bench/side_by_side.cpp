#include "side_by_side.h"

#include <benchmark/benchmark.h>
#include <tag.h>

#include "lib/invoke.h"

namespace quillmoor::bench {

void extract(const std::string& params) {
  char* out = nullptr;
  benchmark::DoNotOptimize(quillmoor::invoke("extract_metadata", params.c_str(), &out));
  quillmoor::free_result_text(out);
}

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
  read_with_taglib(TagLib::FileRef(file.c_str(), true, TagLib::AudioProperties::Average));
}

}  // namespace quillmoor::bench
