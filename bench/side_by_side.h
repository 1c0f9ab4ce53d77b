// The two sides every extraction benchmark compares: one extract_metadata call through the
// library's boundary, and the plain TagLib read of the same fields (the five text fields and the
// length, average style) that a host could make instead. Includes TagLib (benchmarks only).
#pragma once

#include <fileref.h>

#include <string>

namespace quillmoor::bench {

void extract(const std::string& params);

void read_with_taglib(const TagLib::FileRef& ref);
void read_with_taglib(const std::string& file);

}  // namespace quillmoor::bench
