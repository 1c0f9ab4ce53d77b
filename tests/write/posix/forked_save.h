// A save in a forked child, for the POSIX tests that change what the process may do (its user,
// its address space) for the one save: `prepare` runs in the child first, then the save of
// `params`; the answer is its error text, "success", or a word on why the child gave none. The
// child's standard error (the save's log) goes to the null device.
#pragma once

#include <functional>
#include <string>

#include "json/json.h"

namespace quillmoor::testing {

std::string save_in_forked_child(const Json& params, const std::function<bool()>& prepare);

}  // namespace quillmoor::testing
