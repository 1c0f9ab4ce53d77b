#include "lib/invoke.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "lib/dispatch.h"
#include "text/utf8.h"

namespace quillmoor {
namespace {

// Hands `text` to the host as one allocation of its exact length plus the NUL. A text holding a
// NUL byte could not be read back whole, so it is refused.
bool store_result_text(const std::string& text, char** out) {
  if (text.find('\0') != std::string::npos) return false;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *out = copy;
  return true;
}

std::int32_t invoke_checked(const char* method, const char* params, char** out) {
  const std::string_view method_text(method);
  const std::string_view params_text(params);
  if (!is_valid_utf8(method_text) || !is_valid_utf8(params_text)) return -1;
  auto parsed = read_json(params_text);
  if (!parsed) return -1;

  const MethodResult result = dispatch_method(method_text, std::move(*parsed));
  // Two statements: a conditional between the value and a new object would copy the value.
  if (!result.ok()) {
    store_result_text(to_json_text(Json{{"error", result.error()}}), out);
    return -1;
  }
  return store_result_text(to_json_text(result.value()), out) ? 0 : -1;
}

}  // namespace

std::int32_t invoke(const char* method, const char* params, char** out) noexcept {
  if (!method || !params || !out) return -1;
  std::string message;
  try {
    return invoke_checked(method, params, out);
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "unknown exception";
  }
  // Whatever a handler let escape stops here; the host sees an ordinary failure.
  try {
    store_result_text(to_json_text(Json{{"error", "Internal error: " + message}}), out);
  } catch (...) {
  }
  return -1;
}

void free_result_text(char* text) noexcept {
  if (!text) return;
  text[0] = '\0';
  std::free(text);
}

}  // namespace quillmoor
