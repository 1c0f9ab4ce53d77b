// The outcome of one method handler: a JSON value, or an error message.
#pragma once

#include "base/outcome.h"
#include "json/json.h"

namespace quillmoor {

using MethodResult = Outcome<Json>;

}  // namespace quillmoor
