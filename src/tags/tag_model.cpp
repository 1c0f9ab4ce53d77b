/*
 * Maps extensions and MIME texts to enum values by linear search through constant tables, and
 * image data to a kind by its leading bytes. Both text lookups compare through
 * equals_ignoring_ascii_case, which folds only A to Z, so the locale has no effect.
 * container_for_extension and container_extensions read the same table, so an extension added
 * there is both accepted and listed.
 */
#include "tags/tag_model.h"

#include <utility>

namespace quillmoor {
namespace {

// Bytes outside A to Z, those of UTF-8 sequences included, come back unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Extensions stand without their dot, so ".mp3" matches nothing. "ogg" gives ogg_vorbis whatever
// codec the stream holds, since only the name is looked at.
constexpr std::pair<std::string_view, Container> kContainers[] = {
    {"mp3", Container::mpeg},       {"mp2", Container::mpeg},     {"mp1", Container::mpeg},
    {"aac", Container::aac},        {"wav", Container::wav},      {"wave", Container::wav},
    {"aiff", Container::aiff},      {"aif", Container::aiff},     {"aifc", Container::aiff},
    {"afc", Container::aiff},       {"mp4", Container::mp4},      {"m4a", Container::mp4},
    {"m4b", Container::mp4},        {"m4p", Container::mp4},      {"m4r", Container::mp4},
    {"m4v", Container::mp4},        {"3gp", Container::mp4},      {"flac", Container::flac},
    {"ogg", Container::ogg_vorbis}, {"opus", Container::opus},    {"spx", Container::speex},
    {"ape", Container::ape},        {"mpc", Container::musepack}, {"mp+", Container::musepack},
    {"mpp", Container::musepack},   {"wv", Container::wavpack},
};

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Keeps b[i] within bounds below; without it "mp" would also equal "mp3".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::optional<Container> container_for_extension(std::string_view extension) {
  for (const auto& [name, container] : kContainers) {
    if (equals_ignoring_ascii_case(name, extension)) return container;
  }
  return std::nullopt;
}

// The views point at string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> container_extensions() {
  std::vector<std::string_view> extensions;
  for (const auto& entry : kContainers) extensions.push_back(entry.first);
  return extensions;
}

const char* container_name(Container container) {
  switch (container) {
    case Container::mpeg:
      return "MPEG audio";
    case Container::aac:
      return "AAC (ADTS)";
    case Container::wav:
      return "WAV";
    case Container::aiff:
      return "AIFF";
    case Container::mp4:
      return "MP4";
    case Container::flac:
      return "FLAC";
    case Container::ogg_vorbis:
      return "Ogg Vorbis";
    case Container::opus:
      return "Opus";
    case Container::speex:
      return "Speex";
    case Container::ape:
      return "Monkey's Audio";
    case Container::musepack:
      return "Musepack";
    case Container::wavpack:
      return "WavPack";
  }
  // The switch has no default, so a compiler can warn when a new container lacks a case; only a
  // value outside the enumerators gets here.
  return "audio";
}

MimeKind mime_kind_from_text(std::string_view mime_text) {
  // Tells a missing MIME type from an unknown one: "image/webp" runs through the table and ends as
  // other.
  if (mime_text.empty()) return MimeKind::none;
  constexpr std::pair<std::string_view, MimeKind> kKinds[] = {
      {"image/png", MimeKind::png},   {"image/jpeg", MimeKind::jpeg}, {"image/jpg", MimeKind::jpeg},
      {"image/tiff", MimeKind::tiff}, {"image/bmp", MimeKind::bmp},   {"image/gif", MimeKind::gif},
  };
  for (const auto& [text, kind] : kKinds) {
    if (equals_ignoring_ascii_case(text, mime_text)) return kind;
  }
  return MimeKind::other;
}

MimeKind mime_kind_from_signature(std::string_view data) {
  const auto starts = [&](std::string_view prefix) {
    // substr stops at the end of the data, so data shorter than the prefix, or empty, compares
    // unequal.
    return data.substr(0, prefix.size()) == prefix;
  };
  if (starts("\x89PNG\r\n\x1a\n")) return MimeKind::png;
  if (starts("\xff\xd8")) return MimeKind::jpeg;
  if (starts("GIF87a") || starts("GIF89a")) return MimeKind::gif;
  if (starts("BM")) return MimeKind::bmp;
  // The lengths are given because each signature holds a NUL, at which a view made from the bare
  // literal would end: the second would shrink to "MM" and match far more data.
  if (starts(std::string_view("II\x2a\x00", 4)) || starts(std::string_view("MM\x00\x2a", 4)))
    return MimeKind::tiff;
  return MimeKind::none;
}

}  // namespace quillmoor
