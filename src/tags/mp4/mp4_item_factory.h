// Internal to src/tags. TagLib 2 fills the name tables of its MP4 item factory, a singleton that
// every MP4 file shares, on first use and without a lock, so two threads reading their first MP4
// at once race there (ThreadSanitizer sees it). Call this before TagLib parses an MP4: the first
// call fills the tables under a function-local static, later calls cost nothing.
#pragma once

namespace quillmoor::tags {

void ready_mp4_item_factory();

}  // namespace quillmoor::tags
