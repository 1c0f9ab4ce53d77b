// The C boundary's logic, apart from the exported symbols so tests and fuzzers can reach it.
#pragma once

#include <cstdint>

namespace quillmoor {

// The whole plugin_invoke contract; never throws. Result texts come from allocate_result_text.
std::int32_t invoke(const char* method, const char* params, char** out) noexcept;

// Releases a text that invoke stored; null does nothing.
void free_result_text(char* text) noexcept;

}  // namespace quillmoor
