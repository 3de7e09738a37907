/*
 * Turns a backend node id into a remote object in the page and runs function texts on it through
 * page_devtools. page_call_function first goes through page_resolve_node, which also checks that
 * the node is still attached, and reads the reply with function_result, so a failed call, a
 * vanished node and a page exception all come back as error text. Resolved objects join one object
 * group and stay held in the page until page_release_objects runs for that pane. The label
 * functions need no resolved object: they use the accessibility tree and fall back to the node
 * name.
 */
#include "browser_tools/element_calls.hpp"

#include "browser_tools/outline_text.hpp"
#include "common/json_member.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::browser_tools {
namespace {

// Counted in code points, not bytes.
constexpr std::size_t kLabelNameChars = 80;
constexpr std::string_view kConnectedFunction = "function () { return this.isConnected; }";

}  // namespace

std::expected<std::string, std::string> page_resolve_node(const AgentBrowserCall& call, const std::string& pane,
                                                          std::int64_t node) {
  // Naming the group here is what lets page_release_objects free the object later without knowing
  // its id.
  auto answer = page_devtools(call, pane, "DOM.resolveNode",
                              {{"backendNodeId", node}, {"objectGroup", std::string(kObjectGroup)}});
  if (!answer) return std::unexpected(answer.error());
  const auto* object = json_member(*answer, "object");
  const auto* id = object ? json_member(*object, "objectId") : nullptr;
  if (!id || !id->is_string()) return std::unexpected(std::string(kGoneText));
  auto connected = page_devtools(call, pane, "Runtime.callFunctionOn",
                                 {{"objectId", *id},
                                  {"functionDeclaration", std::string(kConnectedFunction)},
                                  {"arguments", nlohmann::json::array()},
                                  {"returnByValue", true},
                                  {"awaitPromise", false}});
  if (!connected) return std::unexpected(connected.error());
  auto value = function_result(*connected);
  // Only a plain false means gone. An exception or an answer without a value lets the node
  // through, and the caller's own function then meets whatever is wrong.
  if (value && value->is_boolean() && !value->get<bool>()) return std::unexpected(std::string(kGoneText));
  return id->get<std::string>();
}

PageValue function_result(const nlohmann::json& answer) {
  // This comes before the result because an answer to a function that threw can carry both. The
  // exception's description is preferred, then the general text, then "an exception".
  if (const auto* details = json_member(answer, "exceptionDetails")) {
    std::string reason = "an exception";
    const auto* exception = json_member(*details, "exception");
    const auto* description = exception ? json_member(*exception, "description") : nullptr;
    const auto* text = json_member(*details, "text");
    if (description && description->is_string()) {
      reason = description->get<std::string>();
    } else if (text && text->is_string()) {
      reason = text->get<std::string>();
    }
    return std::unexpected("The page refused it: " + reason);
  }
  const auto* result = json_member(answer, "result");
  const auto* value = result ? json_member(*result, "value") : nullptr;
  // A function that returns undefined has a result without a value, which becomes JSON null rather
  // than an error.
  return value ? *value : nlohmann::json();
}

PageValue page_call_function(const AgentBrowserCall& call, const std::string& pane, std::int64_t node,
                             std::string_view function_text, nlohmann::json arguments) {
  auto object = page_resolve_node(call, pane, node);
  if (!object) return std::unexpected(object.error());
  // Anything but an array, such as null, becomes an empty argument list. Items follow the
  // protocol's form, for example {"value": 5}.
  if (!arguments.is_array()) arguments = nlohmann::json::array();
  // The return value comes back as JSON instead of another remote object, and a promise is not
  // waited for.
  auto answer = page_devtools(call, pane, "Runtime.callFunctionOn",
                              {{"objectId", *object},
                               {"functionDeclaration", std::string(function_text)},
                               {"arguments", std::move(arguments)},
                               {"returnByValue", true},
                               {"awaitPromise", false}});
  if (!answer) return std::unexpected(answer.error());
  return function_result(*answer);
}

// Object ids resolved earlier for this pane stop working after this, so it belongs after their
// last use. A failure is not reported.
void page_release_objects(const AgentBrowserCall& call, const std::string& pane) {
  (void)page_devtools(call, pane, "Runtime.releaseObjectGroup", {{"objectGroup", std::string(kObjectGroup)}});
}

std::string element_label(const nlohmann::json& partial_tree, std::int64_t node, std::string_view node_name) {
  const auto* nodes = json_member(partial_tree, "nodes");
  if (nodes && nodes->is_array()) {
    for (const auto& item : *nodes) {
      if (!item.is_object()) continue;
      const auto* id = json_member(item, "backendDOMNodeId");
      // The answer may list other nodes too, so only the entry with this backend id counts.
      if (!id || !json_int64(*id) || *json_int64(*id) != node) continue;
      const auto* ignored = json_member(item, "ignored");
      // An entry the accessibility tree ignores is passed over, which leads to the node name
      // below.
      if (ignored && ignored->is_boolean() && ignored->get<bool>()) continue;
      std::string role = "element";
      if (const auto* r = json_member(item, "role"); r && json_member(*r, "value") && (*r)["value"].is_string()) {
        role = (*r)["value"].get<std::string>();
        if (role == "StaticText") role = "text";
      }
      // Held as code points so that the cut cannot split a UTF-8 sequence. White space is
      // collapsed before the cut, so the limit applies to the text as shown.
      std::u32string name;
      if (const auto* n = json_member(item, "name"); n && json_member(*n, "value") && (*n)["value"].is_string()) {
        name = collapse_white_space(to_u32((*n)["value"].get<std::string>()));
        if (name.size() > kLabelNameChars) name.resize(kLabelNameChars);
      }
      if (!name.empty()) return role + " \"" + to_utf8(name) + "\"";
      // Without a name the id tells elements apart: a nameless textbox with node 42 reads "textbox
      // e42".
      return role + " e" + std::to_string(node);
    }
  }
  // DOM names such as "#text" become "text", and "DIV" with node 42 becomes "div e42".
  const std::string shown = node_name.starts_with('#') ? std::string("text") : ascii_lower(node_name);
  return shown + " e" + std::to_string(node);
}

std::string page_element_label(const AgentBrowserCall& call, const std::string& pane, std::int64_t node,
                               std::string_view node_name) {
  auto answer = page_devtools(call, pane, "Accessibility.getPartialAXTree",
                              {{"backendNodeId", node}, {"fetchRelatives", false}});
  // A failed call is no error here: null holds no nodes, so the label comes from node_name.
  return element_label(answer ? *answer : nlohmann::json(), node, node_name);
}

std::optional<std::string> described_node_name(const nlohmann::json& answer) {
  const auto* node = json_member(answer, "node");
  const auto* name = node ? json_member(*node, "nodeName") : nullptr;
  if (!name || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

// Items that are not strings are dropped, so ["a", 1, "b"] gives two entries. Each is wrapped in
// quotes with its content unchanged, as text to read rather than JSON to parse.
std::vector<std::string> json_string_items(const nlohmann::json& items) {
  std::vector<std::string> out;
  if (!items.is_array()) return out;
  for (const auto& item : items) {
    if (item.is_string()) out.push_back("\"" + item.get<std::string>() + "\"");
  }
  return out;
}

}  // namespace zuvo::browser_tools
