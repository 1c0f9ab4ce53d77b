// What the bytes of a text that a reader took for Latin-1 tell of the character set it was
// written in: the evidence that decides whether they are read again as UTF-8 or as GBK, or kept.
// Pure; safe from any thread.
#pragma once

#include <string_view>

namespace quillmoor {

// Whether `bytes` are well-formed UTF-8 whose letters of two bytes all come from one alphabet
// (Latin-1's letters with Latin Extended-A, Greek, Cyrillic, Hebrew or Arabic), next to ASCII,
// Latin-1's signs and characters of three or four bytes other than private-use ones. UTF-8 that
// was written as text reads so; GBK bytes that happen to be well-formed UTF-8 scatter over the
// blocks of many scripts (一些 gives U+04BB U+0429, 乾隆 U+01EC U+00A1).
bool is_utf8_in_one_alphabet(std::string_view bytes);

// Whether the well-formed GBK `bytes` hold a part of a Latin-1 word, which GBK text does not:
// then they are Latin-1 as read. See the definition for the marks and why they hold.
bool holds_latin1_word(std::string_view bytes);

}  // namespace quillmoor
