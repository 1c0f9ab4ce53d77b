/*
 * Answers questions about folders and entries through stat, readdir and getcwd, turning failures
 * into false or none. Paths are checked for emptiness and NULs before the system sees them, and
 * names it returns must be valid UTF-8 to be passed on.
 */
#include "platform/folder_queries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/utf8.h"

namespace quillmoor {
namespace {

// The path as a C string; none when it names nothing.
std::optional<std::string> c_path(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

bool stat_following_links(std::string_view path, struct stat& info) {
  const auto text = c_path(path);
  // stat follows links, so a dangling link counts as missing; the text check comes first because
  // the pointer needs a value.
  return text && stat(text->c_str(), &info) == 0;
}

}  // namespace

bool exists_at(std::string_view path) {
  struct stat info;
  return stat_following_links(path, info);
}

bool is_folder(std::string_view path) {
  struct stat info;
  return stat_following_links(path, info) && S_ISDIR(info.st_mode);
}

std::optional<std::vector<std::string>> list_folder(std::string_view folder) {
  const auto text = c_path(folder);
  if (!text) return std::nullopt;
  DIR* listing = opendir(text->c_str());  // glibc opens it close-on-exec
  if (!listing) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    // An error ends the listing early; what was read so far still counts.
    if (!entry) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || !is_valid_utf8(name)) continue;
    // Copies the name, since the entry's storage may be reused by the next readdir and is gone
    // after closedir.
    names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

std::optional<std::string> working_folder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::strlen(buffer.c_str()));
      // Linux can report a folder outside the current root with an "(unreachable)" prefix, which
      // is not a usable absolute path.
      if (buffer.empty() || buffer[0] != '/' || !is_valid_utf8(buffer)) return std::nullopt;
      return buffer;
    }
    // ERANGE means that the buffer was too small, so it grows from 256 to 512 and so on; other
    // errors are final.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quillmoor
