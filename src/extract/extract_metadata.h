// The "extract_metadata" method: a file's format, playing time, tag fields, cover file and
// credits as one flat record. Keeps nothing between calls; safe from any thread.
#pragma once

#include "json/json.h"
#include "base/method_result.h"

namespace quillmoor {

MethodResult handle_extract_metadata(Json params);

}  // namespace quillmoor
