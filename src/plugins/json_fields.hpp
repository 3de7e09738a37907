// Reading one record of a manifest from the strict JSON tree, with the reader's messages for
// unknown, repeated, missing and ill-typed fields.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plugins/strict_json.hpp"

namespace zuvo::plugins {

using ReadResult = std::expected<void, std::string>;

struct FieldSpec {
  std::string_view name;
  bool required = false;
};

// "`a`", "`a` or `b`", or "one of `a`, `b`, `c`".
std::string expected_names(std::span<const FieldSpec> fields);

// "invalid type: {found}, expected {what}" at the value's end.
std::unexpected<std::string> type_fault(const JsonNode& node, std::string_view what);

// Visits the members of an object record in file order: an unknown or repeated key fails at the
// key, then `on_field` reads the value; a required field left out fails at the closing brace.
ReadResult read_record(const JsonNode& node, std::string_view expected_type, std::span<const FieldSpec> fields,
                       const std::function<ReadResult(std::size_t field, const JsonNode& value)>& on_field);

std::expected<std::string, std::string> read_text(const JsonNode& node);
// Null counts as no value.
std::expected<std::optional<std::string>, std::string> read_optional_text(const JsonNode& node);

}  // namespace zuvo::plugins
