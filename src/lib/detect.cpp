/*
 * Answers three methods without opening a file: one judges the extension in the given path, the
 * other two ignore their parameters and return fixed values.
 */
#include "lib/detect.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "json/params.h"
#include "platform/path_rules.h"

namespace quillmoor {
namespace {

// Entries must be lower case and without a dot, because the lowered extension is compared with
// them exactly.
constexpr std::array<std::string_view, 9> kSupportedExtensions = {
    "m4a", "mp4", "wma", "ape", "wav", "ogg", "aac", "flac", "opus"};

bool is_supported_path(std::string_view path) {
  const auto name = file_name(path);
  const auto extension = name ? name_extension(*name) : std::nullopt;
  // A path without a file name or without an extension counts as unsupported, not as an error.
  if (!extension) return false;
  // Every supported extension is ASCII, so ASCII lower-casing decides the answer.
  std::string lower(*extension);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return std::find(kSupportedExtensions.begin(), kSupportedExtensions.end(), lower) !=
         kSupportedExtensions.end();
}

}  // namespace

MethodResult handle_detect(Json params) {
  const std::string* path = find_string_param(params, "file_path");
  if (!path) return MethodResult::failure("Missing file_path");
  return MethodResult::success({{"is_supported", is_supported_path(*path)}});
}

MethodResult handle_get_metadata_read_size(Json) {
  return MethodResult::success({{"size", kMetadataReadSize}});
}

MethodResult handle_get_decryption_plan(Json) {
  Json segment = {{"length", std::int64_t{-1}}, {"offset", std::uint64_t{0}}, {"type", "plain"}};
  // Json::array keeps the single segment inside a list; nlohmann may read plain braces around one
  // value as that value itself.
  return MethodResult::success({{"segments", Json::array({std::move(segment)})}, {"total_size", nullptr}});
}

}  // namespace quillmoor
