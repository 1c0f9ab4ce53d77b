// Cover picture files next to an audio file: finding one that is already there, and writing a
// tag's picture as one. Stateless; safe from any thread, though two requests writing covers into
// one folder at once are not coordinated (each cover file still appears whole or not at all).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "tags/tag_model.h"

namespace quillmoor {

// The path of the first of cover.jpg, cover.jpeg, cover.png, cover.webp, cover.gif, cover.tiff
// and cover.bmp at which anything (a folder too) exists in `folder`; none when there is none.
std::optional<std::string> find_existing_cover(std::string_view folder);

// The existing cover file (as find_existing_cover finds it) in the folder of the audio file at
// `file_path`; none when there is none (or no folder).
std::optional<std::string> existing_cover_for(std::string_view file_path);

// Names the existing cover file in the folder of the audio file at `file_path` in "cover_url" of
// `metadata`; false when there is none (or no folder).
bool cover_from_existing_file(std::string_view file_path, Json& metadata);

// Names a cover for the audio file at `file_path` in "cover_url" of `metadata`: an existing cover
// file in its folder, else `picture` written as "cover." plus the extension its MIME kind gives,
// or where that names no image format (none, or a free text) the one its bytes' signature shows
// (jpg when they show none).
// The file is written under a temporary name and renamed into place, so no partial or empty cover
// is ever left behind. Returns whether it set "cover_url"; it never does for a path without a
// folder (empty, or a root), for a picture without data, nor when the write fails.
bool cover_from_tag_picture(std::string_view file_path, const Picture& picture, Json& metadata);

// Makes the cover file `target` in `folder` whole or not at all: a new file under a temporary
// name that no cover lookup matches is created in `folder` holding `bytes`, and `finish`, when
// given, may go on writing it through its path and says whether that worked. The file is then
// renamed to `target` if all worked and it is not empty, and removed otherwise, since any file
// left at `target` would be every later request's cover. Returns whether a whole cover is at
// `target`: this one, or another request's that got there first.
bool place_cover_file(std::string_view folder, std::string_view target, std::string_view bytes,
                      const std::function<bool(const std::string& temporary)>& finish = {});

}  // namespace quillmoor
