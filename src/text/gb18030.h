// The gb18030 decoder of the WHATWG Encoding Standard, which is also its gbk decoder: ASCII,
// 0x80 as U+20AC, two-byte and four-byte sequences over the standard's indexes (a generated
// table). Pure; the tables are constants, so it is safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace quillmoor {

struct DecodedText {
  std::string text;        // UTF-8; each error gives one U+FFFD, as in replacement mode
  bool malformed = false;  // whether any error was met
};

DecodedText decode_gb18030(std::string_view bytes);

}  // namespace quillmoor
