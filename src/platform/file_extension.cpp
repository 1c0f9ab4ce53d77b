/*
 * Lower-cases the extension of the path's last component, with empty text standing for none.
 */
#include "platform/file_extension.h"

#include "platform/path_rules.h"
#include "text/unicode_case.h"

namespace quillmoor {

std::string lower_extension(std::string_view path) {
  return unicode_lower(name_extension(last_component(path)).value_or(""));
}

}  // namespace quillmoor
