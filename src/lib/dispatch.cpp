/*
 * Finds a handler by scanning a fixed table of names and passes it the parameters. The table is
 * constant, so lookups need no lock.
 */
#include "lib/dispatch.h"

#include <array>
#include <string>
#include <utility>

#include "extract/extract_metadata.h"
#include "lib/detect.h"
#include "lib/state_methods.h"
#include "tools/stream_url.h"
#include "write/write_metadata.h"

namespace quillmoor {
namespace {

struct Method {
  std::string_view name;
  MethodResult (*handler)(Json params);
};

// A method is reachable only through an entry here. Names should be unique, since the scan stops
// at the first match.
constexpr std::array kMethods = {
    Method{"detect", handle_detect},
    Method{"configure", handle_configure},
    Method{"initialize", handle_initialize},
    Method{"get_stream_url", handle_get_stream_url},
    Method{"garbage_collect", handle_garbage_collect},
    Method{"get_decryption_plan", handle_get_decryption_plan},
    Method{"get_metadata_read_size", handle_get_metadata_read_size},
    Method{"extract_metadata", handle_extract_metadata},
    Method{"write_metadata", handle_write_metadata},
};

}  // namespace

MethodResult dispatch_method(std::string_view method, Json params) {
  for (const Method& entry : kMethods) {
    // The move happens only on a match and the function returns at once, so `params` is never used
    // after it.
    if (entry.name == method) return entry.handler(std::move(params));
  }
  return MethodResult::failure("Unknown method: " + std::string(method));
}

}  // namespace quillmoor
