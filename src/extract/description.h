// The last step of extraction: a description's HTML becomes plain text, and author and narrator
// credits are drawn out of it. Patterns are compiled once and shared safely between threads.
#pragma once

#include "json/json.h"

namespace quillmoor {

// May replace "description" and set "artist", "album_artist" and "narrator" of `metadata`.
void refine_description(Json& metadata);

}  // namespace quillmoor
