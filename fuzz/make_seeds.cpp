// Makes the seed corpora of the fuzz targets from the generated fixtures and the peer projects'
// test files in FIXTURE_DIR/peer-files (never from checked-in media): the audio files for the tag
// reader, the same with the first byte that picks their extension for the save target, and the
// images for the cover target. Files larger than the fuzzers' input limit are left out.
// Usage: make_seeds FIXTURE_DIR OUT_DIR
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tags/tag_model.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxSeedBytes = 64 * 1024;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string lower_extension(const fs::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool is_image(const std::string& extension) {
  for (const char* image : {"png", "jpg", "jpeg", "webp", "gif", "bmp", "tiff"}) {
    if (extension == image) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_seeds FIXTURE_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path fixtures = argv[1], out = argv[2];
  const std::vector<std::string_view> extensions = quillmoor::container_extensions();
  for (const char* target : {"tag_file", "save", "cover_image"}) {
    fs::remove_all(out / target);
    fs::create_directories(out / target);
  }
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fixtures)) {
    if (!entry.is_regular_file() || entry.file_size() > kMaxSeedBytes) continue;
    const std::string extension = lower_extension(entry.path());
    const std::string name = std::to_string(count++) + "-" + entry.path().filename().string();
    const std::string bytes = read_file(entry.path());
    if (is_image(extension)) {
      write_file(out / "cover_image" / name, bytes);
      continue;
    }
    for (std::size_t i = 0; i < extensions.size(); ++i) {
      if (extensions[i] != extension) continue;
      write_file(out / "tag_file" / name, bytes);
      write_file(out / "save" / name, std::string(1, static_cast<char>(i)) + bytes);
    }
  }
  return 0;
}
