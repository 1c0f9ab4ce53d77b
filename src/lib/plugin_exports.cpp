// The two symbols the library exports; everything else stays inside.
#include "quillmoor/plugin.h"

#include "lib/invoke.h"

extern "C" QUILLMOOR_API int32_t plugin_invoke(const char* method, const char* params, char** out) {
  return quillmoor::invoke(method, params, out);
}

extern "C" QUILLMOOR_API void plugin_free(char* text) { quillmoor::free_result_text(text); }
