// Arbitrary bytes read as a file of every container: the parse, the fields and the pictures must
// never touch memory they do not own, and a read that does not need the pictures' bytes must
// give what a full read gives, those bytes aside. Seed it with the audio fixtures
// (build/*/fixtures/audio).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tags/tag_file.h"

namespace {

// One extension per container.
constexpr const char* kExtensions[] = {"mp3", "aac",  "wav", "aiff", "m4a", "flac",
                                       "ogg", "opus", "spx", "ape",  "mpc", "wv"};

const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("quillmoor-fuzz-tags-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// What a reader takes from a file, the images' bytes aside.
struct Reading {
  bool opened = false;
  double duration = 0;
  std::vector<std::optional<std::string>> fields;
  std::optional<std::string> description;
  bool has_pictures = false;
  std::vector<std::tuple<std::uint32_t, std::string, std::string, std::size_t>> pictures;

  bool operator==(const Reading&) const = default;
};

Reading read(const std::filesystem::path& path, quillmoor::PictureBytes pictures) {
  Reading reading;
  const auto file = quillmoor::TagFile::open(path.string(), pictures);
  if (!file) return reading;
  reading.opened = true;
  reading.duration = file->duration();
  if (const quillmoor::Tag* tag = file->primary_tag()) {
    for (auto key : {quillmoor::ItemKey::track_title, quillmoor::ItemKey::track_artist,
                     quillmoor::ItemKey::album_title, quillmoor::ItemKey::genre,
                     quillmoor::ItemKey::comment}) {
      reading.fields.push_back(tag->first_text(key));
    }
    reading.description = tag->description_text();
    reading.has_pictures = tag->has_pictures();
    for (const quillmoor::Picture& picture : tag->pictures()) {
      reading.pictures.emplace_back(picture.picture_type, picture.mime_text, picture.description,
                                    picture.data.size());
    }
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const char* extension : kExtensions) {
    const auto path = scratch_folder() / (std::string("input.") + extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const Reading full = read(path, quillmoor::PictureBytes::needed);
    if (read(path, quillmoor::PictureBytes::not_needed) != full) std::abort();
    std::filesystem::remove(path);
  }
  return 0;
}
