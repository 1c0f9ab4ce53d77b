// The JSON value every module speaks. Objects keep their keys in ascending byte order, so the
// order in which a handler inserts keys never shows in a result.
#pragma once

#include <nlohmann/json.hpp>

namespace quillmoor {

using Json = nlohmann::json;

}  // namespace quillmoor
