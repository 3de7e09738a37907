/*
 * Turns accessibility nodes into outline text in three steps: outline_context indexes the nodes by
 * id, outline_walk flattens the tree below a node into entries in reading order, and
 * outline_render joins neighbouring texts and prints lines up to the caps. The index holds
 * pointers into the nodes array, so that JSON must outlive the context and stay unchanged. Nesting
 * survives only as the indent number of each entry. The recursive functions count their depth
 * against kOutlineDepthMax, so a loop in "childIds" cannot recurse without end.
 */
#include "browser_tools/outline_text.hpp"

#include <algorithm>
#include <array>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::browser_tools {
namespace {

constexpr std::size_t kCleanChars = 200;
constexpr std::size_t kOptionsMax = 60;
// Any text above 800 bytes has more than 200 characters, as UTF-8 takes at most 4 bytes for each,
// so before white space is collapsed there is already enough for a full kCleanChars.
constexpr std::size_t kInnerTextBytes = 800;
constexpr std::size_t kRunJoinChars = 399;
constexpr std::size_t kIndentMax = 40;

// Roles that get a line even without a name; any other role needs a name to be shown. Keep the
// count in step with the list: a count that is too high adds empty entries, and these would match
// nodes that have no role.
constexpr std::array<std::string_view, 62> kListedRoles{
    "button",      "link",        "textbox",       "searchbox",  "combobox",   "PopUpButton",
    "checkbox",    "radio",       "switch",        "slider",     "spinbutton", "menuitem",
    "menuitemcheckbox", "menuitemradio", "tab",     "option",     "treeitem",   "listbox",
    "DisclosureTriangle", "ToggleButton", "Date",  "DateTime",   "InputTime",  "ColorWell",
    "heading",     "list",        "listitem",      "table",      "row",        "cell",
    "columnheader", "rowheader",  "grid",          "gridcell",   "treegrid",   "navigation",
    "main",        "banner",      "contentinfo",   "complementary", "form",    "search",
    "dialog",      "alertdialog", "alert",         "status",     "menu",       "menubar",
    "tablist",     "tabpanel",    "toolbar",       "tree",       "img",        "image",
    "Iframe",      "IframePresentational", "article", "progressbar", "meter",  "log",
    "timer",       "separator"};

// Roles whose current value is printed after the name. The count follows the same rule as the one
// of kListedRoles.
constexpr std::array<std::string_view, 12> kValueRoles{"Date",      "meter",     "slider",    "textbox",
                                                       "combobox",  "DateTime",  "searchbox", "InputTime",
                                                       "ColorWell", "spinbutton", "PopUpButton", "progressbar"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& set, std::string_view role) {
  return std::find(set.begin(), set.end(), role) != set.end();
}

bool is_listed(std::string_view role) { return among(kListedRoles, role); }
// outline_walk drops these together with everything below them.
bool is_skipped(std::string_view role) { return role == "LineBreak" || role == "ListMarker" || role == "InlineTextBox"; }

// The "value" text of an object member such as "role" or "name"; empty when absent or mistyped.
std::string_view member_text(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return {};
  auto it = node.find(key);
  if (it == node.end() || !it->is_object()) return {};
  auto value = it->find("value");
  if (value == it->end() || !value->is_string()) return {};
  // The view points into the node's own string and is valid only while the node JSON is unchanged.
  return value->get_ref<const std::string&>();
}

std::string_view role_of(const nlohmann::json& node) { return member_text(node, "role"); }

bool is_ignored(const nlohmann::json& node) {
  if (!node.is_object()) return false;
  auto it = node.find("ignored");
  return it != node.end() && it->is_boolean() && it->get<bool>();
}

// Takes both JSON true and the text "true". An absent property, null and every other text, "mixed"
// included, read as false.
bool truthy(const std::optional<nlohmann::json>& value) {
  return value && ((value->is_boolean() && value->get<bool>()) || (value->is_string() && *value == "true"));
}

std::optional<std::int64_t> backend_id(const nlohmann::json& node) {
  if (!node.is_object()) return std::nullopt;
  auto it = node.find("backendDOMNodeId");
  if (it == node.end()) return std::nullopt;
  return json_int64(*it);
}

// Keeps the order of "childIds" and passes over ids that have no indexed node, so a partial tree
// still gives an outline.
std::vector<const nlohmann::json*> children(const OutlineContext& context, const nlohmann::json& node) {
  std::vector<const nlohmann::json*> out;
  if (!node.is_object()) return out;
  auto it = node.find("childIds");
  if (it == node.end() || !it->is_array()) return out;
  out.reserve(it->size());
  for (const auto& id : *it) {
    if (auto found = context.index.find(outline_id_text(id)); found != context.index.end()) out.push_back(found->second);
  }
  return out;
}

// Tells outline_walk whether a node becomes a parent with nested lines or a single line. A button
// with nothing but static text in it gives false and stays one line; a link around an image gives
// true. Nodes without a listed role or a name are looked through, so a button three unnamed
// wrappers down still counts.
bool has_listed_descendant(const OutlineContext& context, const nlohmann::json& node, std::size_t depth) {
  if (depth >= kOutlineDepthMax) return false;
  for (const auto* child : children(context, node)) {
    auto role = role_of(*child);
    if (role == "LineBreak" || role == "InlineTextBox" || role == "StaticText" || role == "ListMarker") continue;
    if (is_listed(role)) return true;
    if (!outline_clean_text(member_text(*child, "name")).empty() && !is_ignored(*child)) return true;
    if (has_listed_descendant(context, *child, depth + 1)) return true;
  }
  return false;
}

// Gathers the static text below a node in reading order with a blank between the pieces. The
// result is raw: the caller cleans and shortens it.
void inner_text(const OutlineContext& context, const nlohmann::json& node, std::string& buffer, std::size_t depth) {
  if (depth >= kOutlineDepthMax || buffer.size() > kInnerTextBytes) return;
  for (const auto* child : children(context, node)) {
    if (role_of(*child) == "StaticText") {
      if (!buffer.empty()) buffer += ' ';
      buffer += member_text(*child, "name");
    } else {
      inner_text(context, *child, buffer, depth + 1);
    }
  }
}

// Collects option labels through any grouping nodes in between, but does not look below an option
// itself. Labels are quoted here, so a comma inside one cannot be taken for the separator that
// outline_walk puts between them.
void options(const OutlineContext& context, const nlohmann::json& node, std::vector<std::string>& list,
             std::size_t depth) {
  if (depth >= kOutlineDepthMax || list.size() >= kOptionsMax) return;
  for (const auto* child : children(context, node)) {
    if (role_of(*child) != "option") {
      options(context, *child, list, depth + 1);
      continue;
    }
    auto label = outline_quote(outline_clean_text(member_text(*child, "name")));
    if (truthy(ax_property(*child, "selected"))) label += " (selected)";
    list.push_back(std::move(label));
  }
}

// A link within the page's own origin is printed from its path on, as in "/docs?q=1". An address
// that is just the origin stays whole, since nothing would be left of it.
std::string link_address(const std::string& url, const std::string& page_url) {
  auto origin = url_origin(url);
  auto page_origin = url_origin(page_url);
  if (origin && page_origin && *origin == *page_origin && url.size() > origin->size()) {
    return outline_clean_text(std::string_view(url).substr(origin->size()));
  }
  return outline_clean_text(url);
}

// Gives JSON true and the text "true" the same form, so the "checked" tests need only one
// comparison for each state.
std::string property_text(const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// Builds one line, for example: - checkbox "Agree" [ref=e42] [checked] [required]. The text must
// come already cleaned, as it is compared with the cleaned value further down. The role is a
// parameter of its own because iframes are printed under another name than the node's.
OutlineLine outline_line(const OutlineContext& context, const nlohmann::json& node, std::string_view role,
                         std::string_view text, std::size_t indent) {
  std::string line = "- ";
  line += role;
  if (!text.empty()) line += " " + outline_quote(text);
  if (auto id = backend_id(node)) line += " [ref=e" + std::to_string(*id) + "]";
  if (role == "heading") {
    if (auto level = ax_property(node, "level"); level && json_int64(*level)) {
      line += " [level=" + std::to_string(*json_int64(*level)) + "]";
    }
  }
  if (auto checked = ax_property(node, "checked")) {
    auto value = property_text(*checked);
    if (value == "true") line += " [checked]";
    else if (value == "false") line += " [unchecked]";
    else if (value == "mixed") line += " [mixed]";
  }
  if (truthy(ax_property(node, "pressed"))) line += " [pressed]";
  // An absent property prints nothing, as the element cannot be expanded at all. For a combobox or
  // PopUpButton the closed state is left unsaid.
  if (auto expanded = ax_property(node, "expanded")) {
    if (truthy(expanded)) line += " [expanded]";
    else if (role != "combobox" && role != "PopUpButton") line += " [collapsed]";
  }
  if (role != "option" && truthy(ax_property(node, "selected"))) line += " [selected]";
  for (const char* flag : {"disabled", "required", "readonly", "focused"}) {
    if (truthy(ax_property(node, flag))) line += std::string(" [") + flag + "]";
  }
  // This property is a text with several possible values, so every text but "false" counts as
  // invalid.
  if (auto invalid = ax_property(node, "invalid"); invalid && invalid->is_string() && *invalid != "false") {
    line += " [invalid]";
  }
  if (among(kValueRoles, role)) {
    auto value = member_text(node, "value");
    if (node.is_object() && node.contains("value") && node["value"].is_object() && node["value"].contains("value") &&
        node["value"]["value"].is_string()) {
      auto cleaned = outline_clean_text(value);
      // A value equal to the printed name is left out: a textbox named "Search" that holds
      // "Search" shows the word once.
      if (!cleaned.empty() && cleaned != text) line += " value=" + outline_quote(cleaned);
    }
  }
  if (role == "link") {
    if (auto url = ax_property(node, "url"); url && url->is_string() && !url->get_ref<const std::string&>().empty()) {
      line += " -> " + link_address(url->get<std::string>(), context.page_url);
    }
  }
  return {std::move(line), indent};
}

}  // namespace

// The library stores parsed non-negative integers as unsigned, so both kinds need a branch.
// 9223372036854775808 is one above the largest signed value and gives none, as does 3.0, which is
// a floating-point number.
std::optional<std::int64_t> json_int64(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  return std::nullopt;
}

// The number 7 and the text "7" give the same key, so "nodeId" and "childIds" match even if they
// differ in type.
std::string outline_id_text(const nlohmann::json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

OutlineContext outline_context(const nlohmann::json& nodes, std::string page_url) {
  OutlineContext context{std::move(page_url), {}};
  if (!nodes.is_array()) return context;
  context.index.reserve(nodes.size());
  for (const auto& node : nodes) {
    if (!node.is_object()) continue;
    auto id = node.find("nodeId");
    if (id == node.end()) continue;
    context.index[outline_id_text(*id)] = &node;
  }
  return context;
}

// Counts and cuts decoded characters, not bytes, so no UTF-8 sequence is split. Exactly 200
// characters stay as they are; 201 become 200 and the ellipsis. Cutting such a result again gives
// the same text.
std::string outline_clean_text(std::string_view text) {
  auto collapsed = collapse_white_space(to_u32(text));
  if (collapsed.size() <= kCleanChars) return to_utf8(collapsed);
  collapsed.resize(kCleanChars);
  return to_utf8(collapsed) + "\u2026";
}

// Escapes backslashes and quotes, so a quote inside the text cannot be mistaken for its end.
// Working byte by byte is fine for UTF-8, where these two bytes never occur inside a longer
// character.
std::string outline_quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The search starts 3 characters after the scheme to pass "://", whose own slashes would otherwise
// end the origin. The closing slash is not part of the result, so the rest of the address starts
// with it.
std::optional<std::string> url_origin(std::string_view address) {
  auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  auto slash = address.find('/', scheme_end + 3);
  return std::string(slash == std::string_view::npos ? address : address.substr(0, slash));
}

// The first property with the name decides, even when it has no value. Callers can tell an absent
// property (none) from one without a value (null).
std::optional<nlohmann::json> ax_property(const nlohmann::json& node, std::string_view name) {
  if (!node.is_object()) return std::nullopt;
  auto properties = node.find("properties");
  if (properties == node.end() || !properties->is_array()) return std::nullopt;
  for (const auto& property : *properties) {
    if (!property.is_object()) continue;
    auto key = property.find("name");
    if (key == property.end() || !key->is_string() || key->get_ref<const std::string&>() != name) continue;
    auto value = property.find("value");
    if (value == property.end() || !value->is_object()) return nlohmann::json();
    auto inner = value->find("value");
    return inner == value->end() ? nlohmann::json() : *inner;
  }
  return std::nullopt;
}

// Appends entries parent first, then the children from first to last. outline_render depends on
// this order, because it finds a parent by comparing an entry's indent with that of the next one.
void outline_walk(const OutlineContext& context, const nlohmann::json& node, std::size_t indent,
                  std::vector<OutlineEntry>& entries, std::size_t depth) {
  if (depth >= kOutlineDepthMax) return;
  const std::string_view role = role_of(node);
  if (is_skipped(role)) return;
  if (role == "StaticText") {
    auto text = outline_clean_text(member_text(node, "name"));
    if (!text.empty()) entries.emplace_back(OutlineTextRun{backend_id(node), std::move(text), indent});
    return;
  }
  const std::string name = outline_clean_text(member_text(node, "name"));
  // Such a node is transparent: its children take its place at the same indent. A button inside an
  // unnamed wrapper at indent 2 is itself printed at indent 2.
  if (is_ignored(node) || role == "RootWebArea" || (!is_listed(role) && name.empty())) {
    for (const auto* child : children(context, node)) outline_walk(context, *child, indent, entries, depth + 1);
    return;
  }
  // The choices go on the line of the element, as in: - combobox "Size" [ref=e7] options: "S", "M"
  // (selected). The children are not walked afterwards, or each option would appear a second time.
  if (role == "combobox" || role == "PopUpButton") {
    std::vector<std::string> list;
    options(context, node, list, depth + 1);
    auto line = outline_line(context, node, role, name, indent);
    if (!list.empty()) {
      line.text += " options: ";
      for (std::size_t i = 0; i < list.size(); ++i) line.text += (i ? ", " : "") + list[i];
    }
    entries.emplace_back(std::move(line));
    return;
  }
  if (role == "Iframe" || role == "IframePresentational") {
    auto line = outline_line(context, node, "iframe", name, indent);
    line.text += " (its page is not read)";
    entries.emplace_back(std::move(line));
    return;
  }
  // A parent line carries only its own name; the texts below it become entries of their own, one
  // level deeper.
  if (has_listed_descendant(context, node, depth + 1)) {
    entries.emplace_back(outline_line(context, node, role, name, indent));
    for (const auto* child : children(context, node)) outline_walk(context, *child, indent + 1, entries, depth + 1);
    return;
  }
  // Nothing below this node gets a line, so without a name its inner text is the only way to show
  // the content. An unnamed list item with the texts "Total" and "5" becomes: - listitem "Total
  // 5".
  std::string text = name;
  if (text.empty()) {
    std::string buffer;
    inner_text(context, node, buffer, depth + 1);
    text = outline_clean_text(buffer);
  }
  entries.emplace_back(outline_line(context, node, role, text, indent));
}

// Joins first and prints second, so max_lines, shown and left_out all count joined entries, not
// those passed in.
OutlineRender outline_render(const std::vector<OutlineEntry>& entries, std::size_t max_lines, std::size_t max_bytes) {
  std::vector<OutlineEntry> joined;
  joined.reserve(entries.size());
  for (const auto& entry : entries) {
    if (!joined.empty()) {
      auto* last = std::get_if<OutlineTextRun>(&joined.back());
      const auto* run = std::get_if<OutlineTextRun>(&entry);
      // The length is tested before joining, so a run may end up longer than the limit; it is cut
      // to kCleanChars when printed. The joined run keeps the ref of its first piece.
      if (last && run && last->indent == run->indent && utf8_char_count(last->text) <= kRunJoinChars) {
        last->text += " " + run->text;
        continue;
      }
    }
    joined.push_back(entry);
  }
  auto indent_of = [](const OutlineEntry& entry) { return std::visit([](const auto& e) { return e.indent; }, entry); };

  OutlineRender render;
  std::size_t index = 0;
  for (; index < joined.size(); ++index) {
    const auto& entry = joined[index];
    std::string text;
    if (const auto* line = std::get_if<OutlineLine>(&entry)) {
      text = line->text;
    } else {
      const auto& run = std::get<OutlineTextRun>(entry);
      text = "- text: " + outline_clean_text(run.text);
      if (run.ref) text += " [ref=e" + std::to_string(*run.ref) + "]";
    }
    // The colon marks an entry with deeper ones below it. It looks at the joined list, so it is
    // there even if the caps cut off the children.
    if (index + 1 < joined.size() && indent_of(joined[index + 1]) > indent_of(entry)) text += ':';
    // Two blanks for each level and at most 80, so deep nesting does not use up the byte budget
    // with blanks.
    const std::size_t prefix = 2 * std::min(indent_of(entry), kIndentMax);
    // The 1 is the line break. Lines are printed whole or not at all, and the first that does not
    // fit ends the output: with 47990 of 48000 bytes used, 2 blanks and 8 bytes of text would make
    // 48001.
    if (render.shown >= max_lines || render.text.size() + prefix + text.size() + 1 > max_bytes) break;
    render.text.append(prefix, ' ');
    render.text += text;
    render.text += '\n';
    ++render.shown;
  }
  render.left_out = joined.size() - index;
  // Only a page without entries gets this text. When the caps refuse even the first line, the text
  // stays empty and left_out is above 0.
  if (render.shown == 0 && render.left_out == 0) render.text = kNothingToRead;
  return render;
}

}  // namespace zuvo::browser_tools
