// The C contract of the exported functions, called exactly as a host calls them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "quillmoor/plugin.h"

namespace {

// Serves as a marker address: an output pointer that still equals it was not set by the call.
constexpr char kUntouched[] = "untouched";

struct Outcome {
  int32_t code;
  std::optional<std::string> text;  // absent when *out was left as it was
};

// Makes one call and gives back its outcome as owned values, so that no test using it has to
// release anything.
Outcome invoke(const std::string& method, const std::string& params) {
  char* out = const_cast<char*>(kUntouched);
  const int32_t code = plugin_invoke(method.c_str(), params.c_str(), &out);
  // Addresses are compared, not text. The marker is a static array, so it must return here and
  // never reach plugin_free.
  if (out == kUntouched) return {code, std::nullopt};
  // The text is copied before the plugin's buffer is released on the next line.
  std::string text = out;
  plugin_free(out);
  return {code, text};
}

struct Case {
  // Becomes part of the test's name, so it has to be unique and limited to letters, digits and
  // underscores.
  const char* name;
  std::string method;
  std::string params;
  int32_t code;
  std::optional<std::string> text;
};

// A depth of 2 gives "[[]]". The table uses 127 and 128 to show the last accepted depth and the
// first refused one.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Code -1 comes in two forms. A request that was understood but failed carries an error object,
// while text that is not valid UTF-8 or not valid JSON leaves the output pointer alone. Parameters
// are parsed before the method is looked up, so "nope" with "{" gives no text, although an unknown
// method with "{}" gets an error. Valid JSON of the wrong shape is not a parse failure: "detect"
// with "[1,2]" only misses its file_path.
const Case kCases[] = {
    {"garbage_collect", "garbage_collect", "{}", 0, "{}"},
    {"garbage_collect_any_params", "garbage_collect", "\"text\"", 0, "{}"},
    {"method_case_differs", "Detect", "{}", -1, R"({"error":"Unknown method: Detect"})"},
    {"empty_method", "", "{}", -1, R"({"error":"Unknown method: "})"},
    {"trailing_blank_in_method", "detect ", "{}", -1, R"({"error":"Unknown method: detect "})"},
    {"prefix_of_method", "get_stream", "{}", -1, R"({"error":"Unknown method: get_stream"})"},
    {"empty_params", "garbage_collect", "", -1, std::nullopt},
    {"unclosed_object", "detect", "{", -1, std::nullopt},
    {"text_after_value", "detect", "{} x", -1, std::nullopt},
    {"two_values", "detect", "{} {}", -1, std::nullopt},
    {"unknown_method_bad_params", "nope", "{", -1, std::nullopt},
    {"comment_is_not_json", "garbage_collect", "{} // c", -1, std::nullopt},
    {"allowed_whitespace", "garbage_collect", " \t\r\n{}  \n", 0, "{}"},
    {"form_feed_is_not_whitespace", "garbage_collect", "\f{}", -1, std::nullopt},
    {"byte_order_mark_is_not_whitespace", "garbage_collect", "\xEF\xBB\xBF{}", -1, std::nullopt},
    {"number_too_large_for_a_double", "garbage_collect", R"({"x":1e400})", 0, "{}"},
    {"null_params_detect", "detect", "null", -1, R"({"error":"Missing file_path"})"},
    {"array_params_detect", "detect", "[1,2]", -1, R"({"error":"Missing file_path"})"},
    {"array_params_initialize", "initialize", "[1,2]", 0, R"({"status":"initialized"})"},
    {"depth_127", "garbage_collect", nested_arrays(127), 0, "{}"},
    {"depth_128", "garbage_collect", nested_arrays(128), -1, std::nullopt},
    {"invalid_utf8_method", "detect\xff", "{}", -1, std::nullopt},
    {"invalid_utf8_params", "detect", "{\"file_path\":\"\xc3\"}", -1, std::nullopt},
    {"overlong_utf8_params", "detect", "{\"file_path\":\"\xc0\xaf\"}", -1, std::nullopt},
    {"surrogate_utf8_params", "detect", "{\"file_path\":\"\xed\xa0\x80\"}", -1, std::nullopt},
    {"escaped_message", "a\"b\\c\td\x01", "{}", -1, R"({"error":"Unknown method: a\"b\\c\td\u0001"})"},
    {"utf8_passes_through", "\xe6\xb5\x8b/\x7f", "{}", -1, "{\"error\":\"Unknown method: \xe6\xb5\x8b/\x7f\"}"},
    {"last_duplicate_wins", "detect", R"({"file_path":"a.mp3","file_path":"b.flac"})", 0,
     R"({"is_supported":true})"},
    {"read_size", "get_metadata_read_size", "null", 0, R"({"size":1048576})"},
    {"decryption_plan", "get_decryption_plan", "[]", 0,
     R"({"segments":[{"length":-1,"offset":0,"type":"plain"}],"total_size":null})"},
    {"configure", "configure", R"({"ffmpeg_path":""})", 0, R"({"status":"configured"})"},
    {"configure_null", "configure", "null", 0, R"({"status":"configured"})"},
};

class PluginContract : public ::testing::TestWithParam<Case> {};

// The text is compared byte for byte, so key order and spacing are part of the contract. An absent
// text matches only an untouched pointer.
TEST_P(PluginContract, ReturnsTheExactResult) {
  const Case& c = GetParam();
  const Outcome outcome = invoke(c.method, c.params);
  EXPECT_EQ(outcome.code, c.code);
  EXPECT_EQ(outcome.text, c.text);
}

// The lambda labels each test with its case name, which a failure report then shows instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, PluginContract, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each pointer argument is null in turn while the other two are valid, so a refusal can be traced
// to that one argument.
TEST(PluginContract, NullPointersReturnFailureAndTouchNothing) {
  char* out = const_cast<char*>(kUntouched);
  EXPECT_EQ(plugin_invoke(nullptr, "{}", &out), -1);
  EXPECT_EQ(plugin_invoke("detect", nullptr, &out), -1);
  // Checked after both calls, so it covers a null method and null parameters alike.
  EXPECT_EQ(out, kUntouched);
  EXPECT_EQ(plugin_invoke("detect", "{}", nullptr), -1);
  // Has no result to compare; the test passes if the call returns.
  plugin_free(nullptr);
}

}  // namespace
