/*
 * Builds the path of a neighbouring program from the folder of the running one and the platform's
 * executable file name.
 */
#include "child_process.h"

#include "platform/executable.h"
#include "platform/path_rules.h"

namespace quillmoor::testing {

std::string sibling_program(std::string_view base_name) {
  const std::string self = host_executable_path().value_or("");
  return join_path(parent_folder(self).value_or(""), executable_file_name(base_name));
}

}  // namespace quillmoor::testing
