// Reading the playing time that ffprobe prints as text. Pure; safe from any thread.
#pragma once

#include <optional>
#include <string_view>

namespace quillmoor {

// The double nearest to `text` when the whole text is one decimal number: an optional "+" or
// "-", digits with an optional point (digits on at least one side of it), an optional exponent
// ("e" or "E", an optional sign, one digit or more); or an optional sign and "INF", "INFINITY" or
// "NAN" in any letter case. Nothing may surround it, not even white space. A number too large
// for a double is an infinity, one too small a zero of its sign. None for anything else.
std::optional<double> parse_duration_text(std::string_view text);

}  // namespace quillmoor
