/*
 * Turns a requested cover path into picture bytes, a MIME type and a flag telling whether the
 * bytes bear a known signature. prepare_cover cuts the path at the marker, reads the file, takes a
 * first type from the extension, converts to JPEG where needed and lets the signature overrule
 * that type. A file that cannot be opened or read is a failure, but a failed conversion or an
 * unknown signature is only logged and the picture is still returned.
 */
#include "write/cover_image.h"

#include <array>
#include <utility>

#include "image/image.h"
#include "platform/file_access.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "tags/tag_model.h"
#include "platform/file_extension.h"

namespace quillmoor {
namespace {

constexpr std::string_view kRefererMarker = "#referer=";
constexpr int kJpegQuality = 90;

// Converts `picture` to JPEG in place; on failure it stays as it was.
void convert_to_jpeg(CoverPicture& picture) {
  log_line("Converting image to JPEG for compatibility");
  auto image = decode_image(picture.data);
  if (!image.ok()) {
    log_line("Failed to decode image for conversion: " + image.error());
    return;
  }
  auto jpeg = encode_jpeg(image.value(), kJpegQuality);
  if (!jpeg.ok()) {
    log_line("Failed to encode JPEG: " + jpeg.error());
    return;
  }
  // Data and type change together, and only once both steps have succeeded, so the early returns
  // leave a matching pair behind.
  picture.data = std::move(jpeg.value());
  picture.mime = "image/jpeg";
  log_line("Conversion successful, size: " + std::to_string(picture.data.size()) + " bytes");
}

}  // namespace

std::string_view cover_file_path(std::string_view cover_path) {
  // Without the marker find gives npos and the whole path is kept; "a.png#referer=x" gives
  // "a.png". The result is a view into the caller's text.
  return cover_path.substr(0, cover_path.find(kRefererMarker));
}

std::string mime_from_extension(std::string_view file_path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kKnown = {{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"tiff", "image/tiff"},
  }};
  const std::string extension = lower_extension(file_path);
  for (const auto& [known, mime] : kKnown) {
    if (extension == known) return std::string(mime);
  }
  // An extension outside the table still yields a type, such as "image/webp", so this never fails.
  return "image/" + extension;
}

Outcome<std::string> mime_from_signature(std::string_view data) {
  if (data.size() < 8)
    return Outcome<std::string>::failure("the image data is shorter than 8 bytes");
  switch (mime_kind_from_signature(data)) {
    case MimeKind::png:
      return Outcome<std::string>::success("image/png");
    case MimeKind::jpeg:
      return Outcome<std::string>::success("image/jpeg");
    case MimeKind::gif:
      return Outcome<std::string>::success("image/gif");
    case MimeKind::bmp:
      return Outcome<std::string>::success("image/bmp");
    case MimeKind::tiff:
      return Outcome<std::string>::success("image/tiff");
    // Every other kind ends here as a failure, which prepare_cover treats as unchecked data, not
    // as an error.
    default:
      return Outcome<std::string>::failure(
          "the image data has no PNG, JPEG, GIF, BMP or TIFF signature");
  }
}

bool is_mp4_family(std::string_view audio_path) {
  const std::string extension = lower_extension(audio_path);
  return extension == "m4a" || extension == "mp4" || extension == "m4b";
}

bool needs_jpeg_conversion(std::string_view file_path, std::string_view mime,
                           std::string_view audio_path) {
  // WebP is converted whatever the audio file is; other types only for the MP4 family, so a GIF is
  // converted for an .m4b but kept for an .mp3.
  if (lower_extension(file_path) == "webp") return true;
  return is_mp4_family(audio_path) && mime != "image/png" && mime != "image/jpeg";
}

Outcome<std::optional<CoverPicture>> prepare_cover(std::string_view cover_path,
                                                   std::string_view audio_path) {
  using Result = Outcome<std::optional<CoverPicture>>;
  log_line("Processing cover: " + std::string(cover_path));
  const std::string_view file_path = cover_file_path(cover_path);
  // Asked before opening, because a missing file must count as success without a picture, while a
  // failed open is an error.
  if (entry_missing(file_path)) {
    log_line("Cover file does not exist: " + std::string(cover_path));
    return Result::success(std::nullopt);
  }
  auto file = ReadOnlyFile::open(file_path);
  if (!file.ok()) return Result::failure("Failed to open cover file: " + file.error());
  auto data = file.value().read_all();
  if (!data.ok()) return Result::failure("Failed to read cover file: " + data.error());

  CoverPicture picture{mime_from_extension(file_path), std::move(data.value()), false};
  if (needs_jpeg_conversion(file_path, picture.mime, audio_path)) convert_to_jpeg(picture);

  // This runs after the conversion so that it judges the final bytes: PNG data named .jpg becomes
  // "image/png" here. Without a signature the earlier type stays and `checked` remains false.
  auto signature = mime_from_signature(picture.data);
  if (signature.ok()) {
    picture.mime = std::move(signature.value());
    picture.checked = true;
  } else {
    log_line("Tag writer rejected the image data: " + signature.error());
  }
  return Result::success(std::move(picture));
}

}  // namespace quillmoor
