// The methods that set or keep the plugin's state: initialize, configure, garbage_collect.
// Safe from any thread; each takes only its own setting's lock.
#pragma once

#include "json/json.h"
#include "base/method_result.h"

namespace quillmoor {

MethodResult handle_initialize(Json params);
MethodResult handle_configure(Json params);
MethodResult handle_garbage_collect(Json params);

}  // namespace quillmoor
