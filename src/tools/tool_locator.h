// Finding the FFmpeg executables on disk at the moment a request needs them. Every call searches
// afresh; nothing is cached, logged or reported beyond the path text, and file-system errors only
// remove a candidate. Empty text means "not found"; each caller decides what that means.
//
// Thread safety: reads the two settings of lib/settings.h under their locks. find_ffmpeg holds the
// configured-path lock for its whole search and takes the plugin-directory read lock inside it,
// never the other way round; no lock is held once a function returns.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

// The path `configure` set, returned unchanged (even empty, even when nothing is there);
// otherwise search_tool("ffmpeg").
std::string find_ffmpeg();

// search_tool("ffprobe"); the configured ffmpeg path plays no part.
std::string find_ffprobe();

// The first hit among: the plugin directory, provider folders beside it, provider folders in the
// plugins roots of the host executable's folder and then of the working directory, and last the
// bare file name when it exists in the working directory.
std::string search_tool(std::string_view base_name);

}  // namespace quillmoor
