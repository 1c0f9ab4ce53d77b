#include "json/json_reader.h"

namespace quillmoor {
namespace {

// nlohmann's DOM builder with a nesting limit: returning false from a start event ends the parse,
// so a hostile text never builds a deep tree.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  explicit DepthLimitedBuilder(Json& root)
      : nlohmann::detail::json_sax_dom_parser<Json>(root, /*allow_exceptions=*/false) {}

  bool start_object(std::size_t elements) {
    return enter() && json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    return enter() && json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }

 private:
  bool enter() { return ++depth_ <= kMaxJsonDepth; }

  int depth_ = 0;
};

}  // namespace

std::optional<Json> read_json(std::string_view text) {
  Json root;
  DepthLimitedBuilder builder(root);
  const bool ok = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  if (!ok || builder.is_errored()) return std::nullopt;
  return root;
}

}  // namespace quillmoor
