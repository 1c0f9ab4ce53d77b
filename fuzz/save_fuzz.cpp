// Arbitrary bytes as an audio file on the save path: the first byte picks the file's extension
// from the whole container table, the rest is its content. Each input is read with
// extract_metadata, written so that its tag grows (a long title, a description and a cover) and
// written so that it shrinks, all through the boundary a host calls. Every request must answer
// without touching memory it does not own, a write that fails must leave the file as it was, and
// no save may leave a temporary file behind.
// The files live in a private folder of this process, removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/image.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "lib/invoke.h"
#include "tags/tag_model.h"

namespace {

namespace fs = std::filesystem;

struct Folders {
  fs::path root, work, cover;
};

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small gradient, encoded by our own JPEG encoder: the cover of the growing write.
std::string generated_cover() {
  quillmoor::RgbImage image{24, 16, {}};
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x * 10),
                                               static_cast<std::uint8_t>(y * 15), 128});
    }
  }
  auto jpeg = quillmoor::encode_jpeg(image, 90);
  if (!jpeg.ok()) std::abort();
  return jpeg.value();
}

const Folders& folders() {
  static const Folders made = [] {
    std::string root = (fs::temp_directory_path() / "quillmoor-fuzz-save-XXXXXX").string();
    if (!::mkdtemp(root.data())) std::abort();
    Folders f{root, fs::path(root) / "work", fs::path(root) / "cover.jpg"};
    fs::create_directory(f.work);
    write_file(f.cover, generated_cover());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(folders().root, ignored);
    });
    return f;
  }();
  return made;
}

// One request; true when it succeeded.
bool call(const char* method, const quillmoor::Json& params) {
  char* out = nullptr;
  const std::int32_t code =
      quillmoor::invoke(method, quillmoor::to_json_text(params).c_str(), &out);
  if ((code != 0 && code != -1) || !out) __builtin_trap();
  quillmoor::free_result_text(out);
  return code == 0;
}

void write_or_keep(const fs::path& book, quillmoor::Json params) {
  params["file_path"] = book.string();
  const std::string before = read_file(book);
  if (!call("write_metadata", params) && read_file(book) != before) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string_view> extensions = quillmoor::container_extensions();
  if (size == 0) return 0;
  const Folders& f = folders();
  const fs::path book = f.work / ("book." + std::string(extensions[data[0] % extensions.size()]));
  write_file(book, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  call("extract_metadata", quillmoor::Json{{"file_path", book.string()}});
  write_or_keep(book, {{"title", std::string(3000, 't')},
                       {"description", std::string(2000, 'd')},
                       {"cover_path", f.cover.string()}});
  write_or_keep(book, {{"title", "t"}, {"description", ""}});

  for (const auto& entry : fs::directory_iterator(f.work)) {
    // A save leaves no temporary file behind, whether it succeeded or not.
    if (entry.path().filename().string().rfind(".book.", 0) == 0) __builtin_trap();
    fs::remove_all(entry.path());
  }
  return 0;
}
