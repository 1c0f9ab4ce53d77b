#include "tags/riff/riff_read_plan.h"

#include "tags/mpeg/id3v2_read_plan.h"
#include "tags/riff/riff_chunks.h"
#include "tags/stream/byte_source.h"

namespace quillmoor::tags {

void plan_riff_reads(ReadStream& stream, bool big_endian_sizes, bool skip_pictures) {
  ByteSource& bytes = stream;
  const auto chunk = tag_id3_chunk(bytes, big_endian_sizes);
  if (!chunk) return;
  // The pictures first: the first read in an announced range would fetch them.
  if (skip_pictures) skip_id3v2_pictures(bytes, chunk->offset, stream.reads());
  stream.reads().expect(chunk->offset, chunk->size);
}

}  // namespace quillmoor::tags
