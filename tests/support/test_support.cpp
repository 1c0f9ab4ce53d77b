/*
 * Carries test calls into the plugin and handles the files around them. A call's parameters go in
 * as JSON text, and the result comes back as a copy the test owns, with its code. Paths cross
 * between std::filesystem and UTF-8 text in two mirrored functions, which keeps non-ASCII names
 * intact on each platform. File helpers throw when a file cannot be opened.
 */
#include "test_support.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "json/json_writer.h"
#include "lib/invoke.h"

namespace quillmoor::testing {

Json CallResult::json() const { return text ? Json::parse(*text) : Json(); }

CallResult call_plugin(const std::string& method, const std::string& params) {
  char* out = nullptr;
  CallResult result;
  result.code = invoke(method.c_str(), params.c_str(), &out);
  // The text is copied before the plugin's buffer is released; a null `out` leaves the optional
  // empty, which differs from an empty string.
  if (out) result.text = out;
  free_result_text(out);
  return result;
}

CallResult call_plugin(const std::string& method, const Json& params) {
  return call_plugin(method, to_json_text(params));
}

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("quillmoor-test-" + std::to_string(random()));
    // create_directory returns false if the folder already exists, so a name clash leads to
    // another attempt, not a shared folder.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::set<std::string> file_names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(path_text(entry.path().filename()));
  }
  return names;
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path_text(path));
  // One bulk copy rather than a call per byte, which unoptimised builds feel on megabytes.
  std::ostringstream bytes;
  // An empty file sets the failure bit on `bytes`, but str() still gives an empty string.
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

void write_file_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path_text(path));
}

}  // namespace quillmoor::testing
