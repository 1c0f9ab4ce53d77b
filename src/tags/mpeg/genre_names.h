// Genres as ID3 stores them: references to the ID3v1 genre list, resolved to the genre's name.
// Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

// The genre a stored ID3v2 genre text names: "(n)" and a bare number n give ID3v1 genre n (the
// standard names and the Winamp extensions); "(RX)" and "RX" give "Remix", "(CR)" and "CR"
// "Cover"; references followed by a refinement, as in "(101)Speech", give the refinement. Any
// other text, a number outside the list among them, comes back exactly as stored.
std::string resolve_genre(std::string_view stored);

}  // namespace quillmoor
