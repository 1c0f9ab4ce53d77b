// Opens a TagLib file of the type that a fixture's extension names over any stream, for tests
// that compare saves through our stream with TagLib's own.
#pragma once

#include <tfile.h>
#include <tiostream.h>

#include <memory>
#include <string>

namespace quillmoor::testing {

std::unique_ptr<TagLib::File> open_taglib_file(const std::string& extension,
                                               TagLib::IOStream& stream);

// Sets a title and a comment through the generic tag interface and saves with TagLib's defaults.
void edit_and_save(TagLib::File& file, const std::string& title, const std::string& comment);

}  // namespace quillmoor::testing
