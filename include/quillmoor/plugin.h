/* quillmoor: the C interface a host loads.
 *
 * A host names a method and passes its parameters as a NUL-terminated UTF-8 JSON text. The result
 * is a NUL-terminated UTF-8 JSON text allocated by the plugin.
 *
 * Return codes of plugin_invoke:
 *    0  success; *out holds the result value.
 *   -1  failure. When the method ran (or was unknown), *out holds {"error":"message"}. When an
 *       input was not UTF-8 or the parameters were not one JSON text, *out is left untouched.
 *       A host that sets *out to NULL before the call finds an error text there exactly when one
 *       was written.
 *   A NULL method, params or out returns -1 and touches nothing.
 *
 * Ownership: every text stored through out belongs to the host until it passes it to plugin_free,
 * from any thread; it must be released with plugin_free and nothing else. plugin_free(NULL) does
 * nothing.
 *
 * Threads: plugin_invoke may be called from any number of threads at once. Each call runs to its
 * end on the calling thread; the plugin starts no threads of its own. No exception or other stack
 * unwinding ever leaves these functions.
 */
#ifndef QUILLMOOR_PLUGIN_H
#define QUILLMOOR_PLUGIN_H

#include <stdint.h>

/* The version of this interface and of the library it comes with. A host can compare it with the
 * loaded library's own version (its file version resource on Windows, the file name behind its
 * soname on Linux). CMakeLists.txt refuses to configure when these differ from its version. */
#define QUILLMOOR_VERSION_MAJOR 0
#define QUILLMOOR_VERSION_MINOR 1
#define QUILLMOOR_VERSION_PATCH 0
#define QUILLMOOR_VERSION "0.1.0"

#if defined(_WIN32)
#if defined(QUILLMOOR_BUILDING)
#define QUILLMOOR_API __declspec(dllexport)
#else
#define QUILLMOOR_API __declspec(dllimport)
#endif
#elif defined(QUILLMOOR_BUILDING)
#define QUILLMOOR_API __attribute__((visibility("default")))
#else
#define QUILLMOOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

QUILLMOOR_API int32_t plugin_invoke(const char* method, const char* params, char** out);
QUILLMOOR_API void plugin_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
