/*
 * Matches JSON nodes against a table of fields and returns a mismatch as a worded error with its
 * position. read_record walks an object and hands a callback the field's index in the table; the
 * callback can use the text readers here for the value.
 */
#include "plugins/json_fields.hpp"

#include <vector>

namespace zuvo::plugins {

std::string expected_names(std::span<const FieldSpec> fields) {
  auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  if (fields.size() == 1) return quoted(fields[0].name);
  if (fields.size() == 2) return quoted(fields[0].name) + " or " + quoted(fields[1].name);
  std::string out = "one of ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(fields[i].name);
  }
  return out;
}

std::unexpected<std::string> type_fault(const JsonNode& node, std::string_view what) {
  return std::unexpected("invalid type: " + describe_found(node) + ", expected " + std::string(what) + at_pos(node.end));
}

ReadResult read_record(const JsonNode& node, std::string_view expected_type, std::span<const FieldSpec> fields,
                       const std::function<ReadResult(std::size_t field, const JsonNode& value)>& on_field) {
  if (node.type != JsonNode::Type::Object) return type_fault(node, expected_type);
  // One flag per table entry, used for the repeat check during the walk and the missing check
  // after it.
  std::vector<bool> seen(fields.size(), false);
  for (const auto& member : node.members) {
    std::size_t index = 0;
    while (index < fields.size() && fields[index].name != member.key) ++index;
    if (index == fields.size()) {
      return std::unexpected("unknown field `" + member.key + "`, expected " + expected_names(fields) + at_pos(member.key_end));
    }
    if (seen[index]) return std::unexpected("duplicate field `" + member.key + "`" + at_pos(member.key_end));
    // Repeats have been refused by now, so `on_field` runs at most once for a field and cannot
    // overwrite an earlier value.
    seen[index] = true;
    if (auto read = on_field(index, member.value); !read) return read;
  }
  // Goes in table order, not file order: with two required fields absent, the one earlier in the
  // table is named.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) {
      return std::unexpected("missing field `" + std::string(fields[i].name) + "`" + at_pos(node.end));
    }
  }
  return {};
}

std::expected<std::string, std::string> read_text(const JsonNode& node) {
  if (node.type != JsonNode::Type::String) return type_fault(node, "a string");
  return node.text;
}

// A null succeeds with an empty optional, which callers must tell apart from the error state of
// the outer expected.
std::expected<std::optional<std::string>, std::string> read_optional_text(const JsonNode& node) {
  if (node.type == JsonNode::Type::Null) return std::optional<std::string>();
  if (node.type != JsonNode::Type::String) return type_fault(node, "a string");
  return std::optional<std::string>(node.text);
}

}  // namespace zuvo::plugins
