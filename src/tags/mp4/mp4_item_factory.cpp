#include "tags/mp4/mp4_item_factory.h"

#include <mp4itemfactory.h>

namespace quillmoor::tags {

void ready_mp4_item_factory() {
  static const bool ready = [] {
    // A property lookup fills all three tables: property names, their items and item kinds.
    TagLib::MP4::ItemFactory::instance()->itemFromProperty("TITLE", TagLib::StringList("x"));
    return true;
  }();
  static_cast<void>(ready);
}

}  // namespace quillmoor::tags
