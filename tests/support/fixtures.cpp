/*
 * Turns fixture names into paths this program can open and looks entries up in the JSON manifest.
 * Source paths start from a configured folder and pass through one function that adapts them to
 * Wine. Both manifest searches walk one cached list, so an unreadable or malformed manifest
 * surfaces as an exception from whichever lookup runs first. Building a path does not consult the
 * manifest.
 */
#include "fixtures.h"

#include <stdexcept>

#include "test_config.h"
#include "test_support.h"

namespace quillmoor::testing {

namespace {

// A folder of the build machine as this test program sees it: through Wine's Z: drive on Windows.
std::filesystem::path build_machine_path(std::string dir) {
  // For example "/src/audio" becomes "Z:\src\audio"; elsewhere the text is used as it is.
  if (kWindowsBuild) {
    for (char& c : dir) {
      if (c == '/') c = '\\';
    }
    dir = "Z:" + dir;
  }
  return utf8_path(dir);
}

}  // namespace

std::filesystem::path fixture_root() { return build_machine_path(kFixtureDir); }

std::filesystem::path damaged_input(const std::string& name) {
  return build_machine_path(kDamagedInputDir) / utf8_path(name);
}

std::filesystem::path audio_fixture_dir() { return fixture_root() / "audio"; }

std::filesystem::path taglib_data_dir() { return fixture_root() / "taglib-data"; }

const std::vector<Json>& fixture_entries() {
  // Initialised on the first call and kept until the program ends, so references into it stay
  // valid. If loading throws, the next call tries again.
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

std::vector<Json> answered_entries(bool by_tag_reader) {
  std::vector<Json> entries;
  for (const Json& entry : fixture_entries()) {
    // "opens" is read only for entries with "answers", so others may lack it.
    if (entry.contains("answers") && entry.at("opens").get<bool>() == by_tag_reader) {
      entries.push_back(entry);
    }
  }
  return entries;
}

std::filesystem::path fixture_path(std::string_view name) {
  return (audio_fixture_dir() / utf8_path(std::string(name))).make_preferred();
}

std::filesystem::path copy_fixture(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view file_name) {
  const std::filesystem::path source = fixture_path(name);
  const std::filesystem::path target =
      folder / (file_name.empty() ? source.filename() : utf8_path(std::string(file_name)));
  // Overwriting lets a test copy the same fixture twice; `folder` must already exist.
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

std::filesystem::path write_fixture(const std::string& name) {
  return fixture_root() / "write" / utf8_path(name);
}

std::string write_fixture_bytes(const std::string& name) {
  return read_file_bytes(write_fixture(name));
}

}  // namespace quillmoor::testing
