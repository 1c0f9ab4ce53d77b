// Arbitrary bytes read as a file of every container: the parse, the fields and the pictures must
// never touch memory they do not own, and a read that does not need the pictures' bytes must
// give what a full read gives, those bytes past each image's first KiB aside. Seed it with the
// audio fixtures (build/*/fixtures/audio).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tag_reading.h"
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

quillmoor::testing::TagReading read(const std::filesystem::path& path,
                                    quillmoor::PictureBytes pictures) {
  return quillmoor::testing::read_tag_file(quillmoor::TagFile::open(path.string(), pictures).get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const char* extension : kExtensions) {
    const auto path = scratch_folder() / (std::string("input.") + extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto full = read(path, quillmoor::PictureBytes::needed);
    if (read(path, quillmoor::PictureBytes::not_needed) != full) std::abort();
    std::filesystem::remove(path);
  }
  return 0;
}
