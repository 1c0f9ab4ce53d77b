// The compact JSON text of result values. Pure; safe from any thread.
#pragma once

#include <string>

#include "json/json.h"

namespace quillmoor {

// Appends the compact form of `value` to `out`: no blanks, keys in byte order, doubles in their
// shortest round-trip digits (plain for decimal exponents -5..15, else 1e+16 style), non-finite
// doubles as null, and every control character escaped.
void write_json(const Json& value, std::string& out);

std::string to_json_text(const Json& value);

}  // namespace quillmoor
