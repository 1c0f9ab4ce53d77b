// Arbitrary method and parameter bytes through the whole boundary. The input is split at its
// first NUL: the method before it, the parameters after it. The methods that write next to or
// into audio files are left out, so a random path can never touch a real file on this machine;
// the tag reader has a fuzz target of its own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/invoke.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  const auto* split = static_cast<const char*>(std::memchr(bytes, '\0', size));
  const std::string method = split ? std::string(bytes, split) : std::string();
  const std::string params =
      split ? std::string(split + 1, bytes + size) : std::string(bytes, size);

  if (method == "extract_metadata" || method == "write_metadata") return 0;

  char* out = nullptr;
  const std::int32_t code = quillmoor::invoke(method.c_str(), params.c_str(), &out);
  if (code != 0 && code != -1) __builtin_trap();
  quillmoor::free_result_text(out);
  return 0;
}
