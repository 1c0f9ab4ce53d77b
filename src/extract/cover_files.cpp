#include "extract/cover_files.h"

#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/file_system.h"
#include "platform/path_rules.h"

namespace quillmoor {
namespace {

constexpr std::string_view kCandidateNames[] = {
    "cover.jpg", "cover.jpeg", "cover.png", "cover.webp", "cover.gif", "cover.tiff", "cover.bmp"};

std::string_view extension_for(MimeKind kind) {
  switch (kind) {
    case MimeKind::png:
      return "png";
    case MimeKind::tiff:
      return "tiff";
    case MimeKind::bmp:
      return "bmp";
    case MimeKind::gif:
      return "gif";
    case MimeKind::jpeg:
    case MimeKind::other:
    case MimeKind::none:
      return "jpg";
  }
  return "jpg";
}

// A MIME type that names no image format of its own leaves the picture's bytes to tell.
std::string_view extension_for(const Picture& picture) {
  if (picture.mime_kind != MimeKind::none && picture.mime_kind != MimeKind::other)
    return extension_for(picture.mime_kind);
  return extension_for(mime_kind_from_signature(picture.data));
}

// A name no other request picks at the same time, and that no later request takes for a cover.
std::string temporary_name() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".cover-%016llx.tmp", static_cast<unsigned long long>(random()));
  return name;
}

}  // namespace

std::optional<std::string> find_existing_cover(std::string_view folder) {
  for (std::string_view name : kCandidateNames) {
    std::string path = join_path(folder, name);
    if (entry_exists(path)) return path;
  }
  return std::nullopt;
}

bool place_cover_file(std::string_view folder, std::string_view target, std::string_view bytes,
                      const std::function<bool(const std::string& temporary)>& finish) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string temporary = join_path(folder, temporary_name());
    if (!write_new_file(temporary, bytes)) {
      if (entry_exists(temporary)) continue;  // the name was taken; pick another
      return false;
    }
    const bool whole = (!finish || finish(temporary)) && file_size(temporary).value_or(0) > 0;
    if (whole && rename_replacing(temporary, target)) return true;
    remove_file(temporary);
    // Another request may have moved its cover into place first (Windows refuses to replace a
    // file that is open); that one is whole too.
    return whole && entry_exists(target);
  }
  return false;
}

std::optional<std::string> existing_cover_for(std::string_view file_path) {
  const auto folder = parent_folder(file_path);
  return folder ? find_existing_cover(*folder) : std::nullopt;
}

bool cover_from_existing_file(std::string_view file_path, Json& metadata) {
  auto existing = existing_cover_for(file_path);
  if (!existing) return false;
  metadata["cover_url"] = std::move(*existing);
  return true;
}

bool cover_from_tag_picture(std::string_view file_path, const Picture& picture, Json& metadata) {
  const auto folder = parent_folder(file_path);
  if (!folder) return false;
  if (cover_from_existing_file(file_path, metadata)) return true;
  // An empty picture would leave an empty cover that every later request reuses.
  if (picture.data.empty()) return false;
  std::string target = join_path(*folder, "cover." + std::string(extension_for(picture)));
  if (!place_cover_file(*folder, target, picture.data)) return false;
  metadata["cover_url"] = std::move(target);
  return true;
}

}  // namespace quillmoor
