// The methods answered from the file name or with constants. Pure; safe from any thread.
#pragma once

#include "json/json.h"
#include "base/method_result.h"

namespace quillmoor {

inline constexpr std::uint64_t kMetadataReadSize = 1 << 20;

MethodResult handle_detect(Json params);
MethodResult handle_get_metadata_read_size(Json params);
MethodResult handle_get_decryption_plan(Json params);

}  // namespace quillmoor
