// The page outline: the accessibility tree that "Accessibility.getFullAXTree" answers, turned
// into indented text lines with the element refs ("e" and the backend node id) that the other
// tools take. A pure computation; missing or mistyped fields take their defaults.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::browser_tools {

struct OutlineContext {
  std::string page_url;                               // the root's "url", for shortening links
  std::unordered_map<std::string, const nlohmann::json*> index;  // node id text to node
};

struct OutlineLine {
  std::string text;
  std::size_t indent = 0;
};
struct OutlineTextRun {
  std::optional<std::int64_t> ref;
  std::string text;
  std::size_t indent = 0;
};
using OutlineEntry = std::variant<OutlineLine, OutlineTextRun>;

struct OutlineRender {
  std::string text;
  std::size_t shown = 0;
  std::size_t left_out = 0;
};

inline constexpr std::size_t kOutlineDepthMax = 400;
inline constexpr std::string_view kNothingToRead = "(the page shows nothing to read)\n";

// The key of a node id: a text unchanged, any other JSON value in its JSON form.
std::string outline_id_text(const nlohmann::json& id);
// Indexes every node object that has a "nodeId"; a later duplicate replaces an earlier one.
OutlineContext outline_context(const nlohmann::json& nodes, std::string page_url);

void outline_walk(const OutlineContext& context, const nlohmann::json& node, std::size_t indent,
                  std::vector<OutlineEntry>& entries, std::size_t depth);
OutlineRender outline_render(const std::vector<OutlineEntry>& entries, std::size_t max_lines, std::size_t max_bytes);

// White space collapsed to single blanks; over 200 characters cut to 200 and "…".
std::string outline_clean_text(std::string_view text);
std::string outline_quote(std::string_view text);
std::optional<std::string> url_origin(std::string_view address);
// The "value" of a property's "value" object (null when it has none); none without the property.
std::optional<nlohmann::json> ax_property(const nlohmann::json& node, std::string_view name);
// A JSON integer that fits a signed 64-bit value.
std::optional<std::int64_t> json_int64(const nlohmann::json& value);

}  // namespace zuvo::browser_tools
