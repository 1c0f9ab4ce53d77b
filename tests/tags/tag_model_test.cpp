// The plain-value rules of the tag model: which extension names which container, and what a MIME
// text or an image signature says about a picture.
#include "tags/tag_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillmoor {
namespace {

// The whole text has to match, ignoring case only. "mp3 " with a trailing blank and "m4", a mere
// prefix of "m4a", both give nullopt, and so do "oga" and "mpeg". An alias added to the mapping
// for one of those rows would fail here.
TEST(ContainerForExtension, FollowsTheContainerTableIgnoringCase) {
  const struct {
    const char* extension;
    std::optional<Container> container;
  } cases[] = {
      {"mp3", Container::mpeg},       {"MP2", Container::mpeg},
      {"Mp1", Container::mpeg},       {"aac", Container::aac},
      {"wav", Container::wav},        {"WAVE", Container::wav},
      {"aiff", Container::aiff},      {"aif", Container::aiff},
      {"aifc", Container::aiff},      {"afc", Container::aiff},
      {"mp4", Container::mp4},        {"m4a", Container::mp4},
      {"M4B", Container::mp4},        {"m4p", Container::mp4},
      {"m4r", Container::mp4},        {"m4v", Container::mp4},
      {"3gp", Container::mp4},        {"flac", Container::flac},
      {"ogg", Container::ogg_vorbis}, {"opus", Container::opus},
      {"spx", Container::speex},      {"ape", Container::ape},
      {"mpc", Container::musepack},   {"MP+", Container::musepack},
      {"mpp", Container::musepack},   {"wv", Container::wavpack},
      {"wma", std::nullopt},          {"", std::nullopt},
      {"mp3 ", std::nullopt},         {"m4", std::nullopt},
      {"oga", std::nullopt},          {"mpeg", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(container_for_extension(c.extension), c.container) << c.extension;
  }
}

// Empty text and unknown text are told apart: "" gives none, while "image/webp", "PNG" without its
// "image/" prefix and "image/png " with a trailing blank give other. Case is ignored, and both
// "image/jpeg" and "image/jpg" give jpeg.
TEST(MimeKindFromText, NamesTheFiveImageTypesAndNothingElse) {
  const struct {
    const char* text;
    MimeKind kind;
  } cases[] = {
      {"image/png", MimeKind::png},    {"IMAGE/PNG", MimeKind::png},
      {"image/jpeg", MimeKind::jpeg},  {"image/jpg", MimeKind::jpeg},
      {"image/tiff", MimeKind::tiff},  {"image/bmp", MimeKind::bmp},
      {"image/gif", MimeKind::gif},    {"image/webp", MimeKind::other},
      {"image/", MimeKind::other},     {"PNG", MimeKind::other},
      {"image/png ", MimeKind::other}, {"", MimeKind::none},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_kind_from_text(c.text), c.kind) << c.text;
}

// Unknown bytes give none here, even for the WebP row, where the text lookup answers other. The
// PNG row cut after six bytes shows that a partial signature does not count.
TEST(MimeKindFromSignature, RecognisesTheLeadingBytes) {
  const struct {
    // Held as std::string because the TIFF signatures contain a zero byte. Built from a bare
    // literal, "II\x2a\x00...." would end after three bytes, so those rows pass the length 8
    // explicitly.
    std::string data;
    MimeKind kind;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n....", MimeKind::png},
      {"\x89PNG\r\n", MimeKind::none},
      {"\xff\xd8\xff\xe0", MimeKind::jpeg},
      {"GIF87a...", MimeKind::gif},
      {"GIF89a...", MimeKind::gif},
      {"GIF90a...", MimeKind::none},
      {"BM......", MimeKind::bmp},
      {std::string("II\x2a\x00....", 8), MimeKind::tiff},
      {std::string("MM\x00\x2a....", 8), MimeKind::tiff},
      {"RIFF....WEBPVP8 ", MimeKind::none},
      {"", MimeKind::none},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_kind_from_signature(c.data), c.kind) << c.data;
}

}  // namespace
}  // namespace quillmoor
