// The last step of extraction: a description's HTML becomes plain text, and author and narrator
// credits are drawn out of it. Patterns are compiled once and shared safely between threads.
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"

namespace quillmoor {

// May replace "description" and set "artist", "album_artist" and "narrator" of `metadata`.
// A description that is not a string, is blank, is not valid UTF-8 or cleans to nothing leaves
// `metadata` unchanged.
void refine_description(Json& metadata);

// `text` with line-break and paragraph tags made line feeds, other tags removed, the entities
// &nbsp; &amp; &lt; &gt; decoded, blank and line-feed runs merged, and White_Space trimmed.
std::string clean_description(std::string_view text);

// One captured credit, trimmed and cut at its first separator (, ; 。 ， ；). May be empty.
std::string cut_credit_name(std::string_view text);

}  // namespace quillmoor
