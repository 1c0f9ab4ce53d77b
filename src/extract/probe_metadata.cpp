#include "extract/probe_metadata.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "extract/duration_text.h"
#include "extract/probe_cover.h"
#include "extract/text_encoding.h"
#include "json/json_reader.h"
#include "platform/process.h"
#include "text/unicode_case.h"
#include "tools/ffmpeg_commands.h"
#include "tools/tool_locator.h"

namespace quillmoor {
namespace {

// Tag keys of the document, lower-cased, and the result keys they fill.
constexpr std::pair<std::string_view, const char*> kTagKeys[] = {
    {"title", "title"},      {"name", "title"},
    {"nam", "title"},        {"artist", "artist"},
    {"art", "artist"},       {"album", "album"},
    {"alb", "album"},        {"description", "description"},
    {"desc", "description"}, {"synopsis", "description"},
};

const char* result_key_for(std::string_view lower_key) {
  for (const auto& [tag_key, result_key] : kTagKeys) {
    if (tag_key == lower_key) return result_key;
  }
  return nullptr;
}

std::optional<Json> run_ffprobe(const std::string& ffprobe, std::string_view file_path) {
  const auto run = run_capturing_output(probe_command(ffprobe, file_path));
  if (!run || run->exit_code != 0) return std::nullopt;
  return read_json(run->standard_output);
}

// The document's duration, only while the tags gave none; a text that is no number counts as 0.
void fill_duration(const Json& format, Json& metadata) {
  const auto current = metadata.find("duration");
  if (current != metadata.end() && current->is_number() && current->get<double>() != 0.0) return;
  double seconds = 0.0;
  if (format.is_object()) {
    const auto text = format.find("duration");
    if (text != format.end() && text->is_string()) {
      seconds = parse_duration_text(text->get_ref<const std::string&>()).value_or(0.0);
    }
  }
  metadata["duration"] = std::isfinite(seconds) ? Json(seconds) : Json();
}

// Entries in the document's key order (ascending bytes), so the first match of each result key
// decides: upper-case keys before lower-case ones, and "name" before "title".
void fill_tags(const Json& format, Json& metadata) {
  if (!format.is_object()) return;
  const auto tags = format.find("tags");
  if (tags == format.end() || !tags->is_object()) return;
  for (const auto& [key, value] : tags->items()) {
    const char* result_key = result_key_for(unicode_lower(key));
    if (!result_key || metadata.contains(result_key)) continue;
    metadata[result_key] =
        fix_text_encoding(value.is_string() ? value.get_ref<const std::string&>() : std::string());
  }
}

}  // namespace

void probe_metadata(std::string_view file_path, Json& metadata, bool extract_cover,
                    bool cover_found) {
  const std::string ffprobe = find_ffprobe();
  if (ffprobe.empty()) return;
  // Looked up before ffprobe runs, whether or not the cover step will need it.
  const std::string ffmpeg = find_ffmpeg();
  const auto document = run_ffprobe(ffprobe, file_path);
  if (!document) return;
  if (document->is_object()) {
    if (const auto format = document->find("format"); format != document->end()) {
      fill_duration(*format, metadata);
      fill_tags(*format, metadata);
    }
  }
  if (extract_cover && !cover_found) cover_from_probe(file_path, *document, ffmpeg, metadata);
}

}  // namespace quillmoor
