// Routes a method name to its handler. Safe from any thread.
#pragma once

#include <string_view>

#include "json/json.h"
#include "base/method_result.h"

namespace quillmoor {

// Runs the handler whose name equals `method` byte for byte, or fails with "Unknown method: ".
MethodResult dispatch_method(std::string_view method, Json params);

}  // namespace quillmoor
