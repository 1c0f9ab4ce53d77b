// Arbitrary bytes read as a file of every container: the parse, the fields and the pictures must
// never touch memory they do not own. Seed it with the audio fixtures (build/*/fixtures/audio).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const char* extension : kExtensions) {
    const auto path = scratch_folder() / (std::string("input.") + extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto file = quillmoor::TagFile::open(path.string());
    if (!file) continue;
    volatile double duration = file->duration();
    static_cast<void>(duration);
    if (const quillmoor::Tag* tag = file->primary_tag()) {
      for (auto key : {quillmoor::ItemKey::track_title, quillmoor::ItemKey::track_artist,
                       quillmoor::ItemKey::album_title, quillmoor::ItemKey::genre,
                       quillmoor::ItemKey::comment}) {
        static_cast<void>(tag->first_text(key));
      }
      static_cast<void>(tag->description_text());
      static_cast<void>(tag->pictures());
    }
    std::filesystem::remove(path);
  }
  return 0;
}
