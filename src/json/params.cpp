/*
 * Looks up members without copying: the returned pointers refer into `params` and hold only while
 * it lives and that member stays unchanged.
 */
#include "json/params.h"

namespace quillmoor {

const Json* find_param(const Json& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto found = params.find(key);
  return found == params.end() ? nullptr : &*found;
}

const std::string* find_string_param(const Json& params, std::string_view key) {
  const Json* value = find_param(params, key);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

}  // namespace quillmoor
