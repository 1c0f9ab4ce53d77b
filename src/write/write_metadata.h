// The "write_metadata" method: text fields and a cover picture into the tag that suits the
// file's extension, saved in place without ever leaving a damaged file. Logs every step.
// Keeps nothing between calls; safe from any thread (writes to one file are not coordinated).
#pragma once

#include "json/json.h"
#include "base/method_result.h"

namespace quillmoor {

// Success is {"status":"success"}; every failure leaves the file byte-identical.
MethodResult handle_write_metadata(Json params);

}  // namespace quillmoor
