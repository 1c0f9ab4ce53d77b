/*
 * Locates the audio fixtures and looks them up in their manifest. The manifest, fixture_path() and
 * copy_fixture() all build on audio_fixture_dir(), and an unreadable manifest or an unknown entry
 * name ends in an exception.
 */
#include "audio_fixtures.h"

#include <stdexcept>

#include "test_config.h"
#include "test_support.h"

namespace quillmoor::testing {

std::filesystem::path audio_fixture_dir() {
  std::string dir = kAudioFixtureDir;
  // "/a/b" becomes "Z:\a\b".
  if (kWindowsBuild) {
    for (char& c : dir) {
      if (c == '/') c = '\\';
    }
    dir = "Z:" + dir;
  }
  return utf8_path(dir);
}

const std::vector<Json>& fixture_entries() {
  // The first call parses the manifest; if that throws, the static stays uninitialised and the
  // next call tries again. The references handed out stay valid until the program's static objects
  // are destroyed.
  static const std::vector<Json> entries = [] {
    const Json manifest = Json::parse(read_file_bytes(audio_fixture_dir() / "manifest.json"));
    return manifest.at("files").get<std::vector<Json>>();
  }();
  return entries;
}

const Json& fixture_entry(std::string_view name) {
  for (const Json& entry : fixture_entries()) {
    if (entry.at("name").get<std::string>() == name) return entry;
  }
  throw std::runtime_error("no fixture named " + std::string(name));
}

std::filesystem::path fixture_path(std::string_view name) {
  return (audio_fixture_dir() / utf8_path(std::string(name))).make_preferred();
}

std::filesystem::path copy_fixture(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view file_name) {
  const std::filesystem::path source = fixture_path(name);
  const std::filesystem::path target =
      folder / (file_name.empty() ? source.filename() : utf8_path(std::string(file_name)));
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

}  // namespace quillmoor::testing
