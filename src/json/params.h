// Parameter lookup. An absent key, a value of the wrong kind and parameters that are not an
// object at all all read as "nothing there".
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"

namespace quillmoor {

// The member `key` of `params`, or null when params is not an object or has no such key.
const Json* find_param(const Json& params, std::string_view key);

// The member `key` when it is a JSON string, else null.
const std::string* find_string_param(const Json& params, std::string_view key);

}  // namespace quillmoor
