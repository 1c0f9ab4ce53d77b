// Parses request texts and tool output. Pure; safe from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "json/json.h"

namespace quillmoor {

inline constexpr int kMaxJsonDepth = 127;

// One JSON value, optionally surrounded by space, tab, line feed and carriage return. Arrays and
// objects nest at most kMaxJsonDepth levels; a repeated key keeps its last value. Integers that
// fit stay u64 (or i64 when negative); everything else becomes a double, an infinity where it is
// too large for one. Nothing on failure, and nothing for a text that starts with a byte-order mark.
std::optional<Json> read_json(std::string_view text);

}  // namespace quillmoor
