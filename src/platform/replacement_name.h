// The names of the temporary files a save writes beside a book: "." + the book's file name (cut
// to at most 200 bytes, at a character boundary) + ".quillmoor-" + six ASCII letters or digits
// for a new version of the book, + "journal" for the journal of an in-place save
// (platform/save_journal.h; a cut name gets 16 hex digits of a hash of the whole and a "." before
// it). A save that is killed leaves its file behind; later saves of the same
// book recognise such leftovers by exactly these patterns and by nothing else. Pure; safe from
// any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmoor {

inline constexpr std::size_t kReplacementTagLength = 6;

// The name without its six closing characters, for the book named `book_name`.
std::string replacement_prefix(std::string_view book_name);

// Whether `entry` (a file name in the book's folder) is a temporary file of a save of the book
// named `book_name`.
bool is_replacement_name(std::string_view entry, std::string_view book_name);

// The name of the book's journal; never a replacement name.
std::string journal_name(std::string_view book_name);

}  // namespace quillmoor
