/*
 * Types text and sends keys to a page through devtools calls, and refuses fields that ask for
 * secrets. page_type_guard holds the rule; guard_of applies it to a described element, and
 * page_focus_guard to whatever holds the focus at that moment. page_type focuses the field,
 * selects its content, runs the focus guard and only then inserts, so that the new text replaces
 * the selection. The guards and the functions that act on the page return an optional string as
 * their error channel: a value is the message to hand back, nullopt means carry on.
 */
#include "browser_tools/typing_fields.hpp"

#include <algorithm>
#include <array>

#include "browser_tools/element_calls.hpp"
#include "browser_tools/outline_text.hpp"
#include "browser_tools/key_names.hpp"
#include "browser_tools/pointer_actions.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;

// Ends each refusal built by page_type_guard, whose reasons therefore close with a colon and a
// space.
constexpr std::string_view kTypeItYourself = "ask the user to type it in the Browser pane themselves.";
// Kept in lower case because they are compared as whole tokens with the lower-cased output of
// autocomplete_tokens.
constexpr std::array<std::string_view, 5> kPaymentTokens{"cc-number", "cc-exp", "cc-exp-month", "cc-exp-year", "cc-csc"};

// Runs with the element as `this` and answers "ok" or the reason it cannot take text; page_type
// matches these strings literally, so both sides must change together. On "ok" the whole content
// is left selected, which is what makes the following insertion a replacement. Where select() is
// missing or throws, a document range over the element's contents takes its place; editable
// elements that are not inputs go that way too.
constexpr std::string_view kFieldCheckFunction =
    "function () {\n"
    "        const field = this.tagName === 'INPUT' || this.tagName === 'TEXTAREA';\n"
    "        if (!field && !this.isContentEditable) return 'not a field';\n"
    "        if (this.disabled) return 'disabled';\n"
    "        if (this.readOnly) return 'read-only';\n"
    "        if (field && typeof this.select === 'function') { try { this.select(); return 'ok'; } catch (e) {} }\n"
    "        const doc = this.ownerDocument, range = doc.createRange(), sel = doc.getSelection();\n"
    "        range.selectNodeContents(this);\n"
    "        sel.removeAllRanges();\n"
    "        sel.addRange(range);\n"
    "        return 'ok';\n"
    "    }";

// The deepest focused element, through open shadow roots and same-origin frames.
constexpr std::string_view kFocusedExpression =
    "(() => { let el = document.activeElement;"
    " for (;;) {"
    "   if (el && el.shadowRoot && el.shadowRoot.activeElement) { el = el.shadowRoot.activeElement; continue; }"
    "   let inner = null; try { inner = el && el.contentDocument && el.contentDocument.activeElement; } catch (e) {}"
    "   if (inner) { el = inner; continue; }"
    "   return el; } })()";

// Splits on white space and lower-cases ASCII letters: "Billing  CC-Number" gives "billing" and
// "cc-number". An absent attribute gives an empty list.
std::vector<std::string> autocomplete_tokens(const std::optional<std::string>& autocomplete) {
  std::vector<std::string> tokens;
  if (!autocomplete) return tokens;
  auto words = collapse_white_space(to_u32(*autocomplete));
  std::string current;
  auto text = to_utf8(words);
  // The added space closes the last word, which would otherwise never be pushed.
  for (char c : text + " ") {
    if (c == ' ') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return tokens;
}

std::optional<std::string> attribute(const ElementDescription& element, const char* name) {
  auto it = element.attributes.find(name);
  if (it == element.attributes.end()) return std::nullopt;
  return it->second;
}

// Sends key down, then key up. If the down event fails, the up event is not sent and the error is
// returned.
std::optional<std::string> send_key(const AgentBrowserCall& call, const std::string& pane, const KeyEvents& events) {
  auto down = page_devtools(call, pane, "Input.dispatchKeyEvent", events.down);
  if (!down) return down.error();
  auto up = page_devtools(call, pane, "Input.dispatchKeyEvent", events.up);
  if (!up) return up.error();
  return std::nullopt;
}

std::optional<std::string> press(const AgentBrowserCall& call, const std::string& pane, std::string_view name) {
  auto events = page_key_event(name);
  if (!events) return events.error();
  return send_key(call, pane, *events);
}

}  // namespace

// Checks the input type first, then the autocomplete tokens. The password type counts only on an
// input element, while the tokens count on any node name. Comparison ignores ASCII case
// throughout.
std::optional<std::string> page_type_guard(std::string_view node_name, const std::optional<std::string>& type,
                                           const std::optional<std::string>& autocomplete, std::string_view label) {
  auto refuse = [&](std::string_view why) { return std::string(label) + std::string(why) + std::string(kTypeItYourself); };
  if (ascii_iequal(node_name, "input") && type && ascii_iequal(*type, "password")) {
    return refuse(" is a password field. Agents do not type passwords in ZUVOFORGE: ");
  }
  const auto tokens = autocomplete_tokens(autocomplete);
  auto has = [&](std::string_view token) { return std::find(tokens.begin(), tokens.end(), token) != tokens.end(); };
  if (has("new-password") || has("current-password")) {
    return refuse(" asks for a password. Agents do not type passwords in ZUVOFORGE: ");
  }
  if (std::any_of(kPaymentTokens.begin(), kPaymentTokens.end(), has)) {
    return refuse(" asks for payment details. Agents do not type those in ZUVOFORGE: ");
  }
  if (has("one-time-code")) return refuse(" asks for a one-time code. Agents do not type those in ZUVOFORGE: ");
  return std::nullopt;
}

std::optional<std::string> guard_of(const ElementDescription& element) {
  return page_type_guard(element.node_name, attribute(element, "type"), attribute(element, "autocomplete"),
                         element.label);
}

// Gets a handle to the focused element, describes the node behind it and rebuilds just enough of
// an ElementDescription for guard_of to judge.
std::optional<std::string> page_focus_guard(const AgentBrowserCall& call, const std::string& pane) {
  auto focused = page_devtools(call, pane, "Runtime.evaluate",
                               {{"expression", std::string(kFocusedExpression)},
                                {"objectGroup", std::string(kObjectGroup)},
                                {"returnByValue", false}});
  if (!focused) return focused.error();
  const auto& result = focused->is_object() ? (*focused)["result"] : nlohmann::json();
  // No object handle means the expression found no focused element, so there is nothing to guard.
  if (!result.is_object() || !result.contains("objectId") || !result["objectId"].is_string()) return std::nullopt;
  auto described = page_devtools(call, pane, "DOM.describeNode", {{"objectId", result["objectId"]}});
  if (!described) return described.error();
  auto name = described_node_name(*described);
  if (!name) return std::nullopt;
  const auto& node = (*described)["node"];
  ElementDescription element;
  element.node_name = *name;
  element.attributes = described_attributes(node);
  element.node = node.contains("backendNodeId") ? json_int64(node["backendNodeId"]).value_or(0) : 0;
  // First pass with an empty label, purely for the yes or no. The label costs further work on the
  // page, so it is fetched only for a refusal, and the second pass builds the message with it.
  if (!guard_of(element)) return std::nullopt;
  element.label = page_element_label(call, pane, element.node, element.node_name);
  return guard_of(element);
}

// The order matters: focus, select, guard, insert. The guard has to come last before the input
// because focusing and selecting can run page scripts that move the focus to another element.
std::optional<std::string> page_type(const AgentBrowserCall& call, const std::string& pane,
                                     const ElementDescription& field, const std::string& text, bool submit) {
  page_highlight(call, pane, field.node);
  // A node that refuses DOM.focus gets a click instead. A string outcome is a failure message; a
  // ClickPoint still needs the mouse call at its coordinates.
  if (!page_devtools(call, pane, "DOM.focus", {{"backendNodeId", field.node}})) {
    auto outcome = page_click(call, pane, field);
    if (auto* failure = std::get_if<std::string>(&outcome)) return *failure;
    if (auto* point = std::get_if<ClickPoint>(&outcome)) {
      if (auto failed = page_mouse(call, pane, point->x, point->y, true)) return failed;
    }
  }
  auto checked = page_call_function(call, pane, field.node, kFieldCheckFunction, nlohmann::json::array());
  if (!checked) return checked.error();
  if (!checked->is_string()) return field.label + " could not take text.";
  const auto verdict = checked->get<std::string>();
  if (verdict == "not a field") return field.label + " is not a field to type into: use the field's own ref.";
  // The remaining verdicts are "disabled" and "read-only", worded to fit into this sentence.
  if (verdict != "ok") return field.label + " is " + verdict + ".";
  // The page may have moved the focus since the field was judged.
  if (auto refused = page_focus_guard(call, pane)) return refused;
  // With empty text there is nothing to insert, so Backspace deletes the selection left by the
  // check function.
  if (!text.empty()) {
    auto inserted = page_devtools(call, pane, "Input.insertText", {{"text", text}});
    if (!inserted) return inserted.error();
  } else if (auto failed = press(call, pane, "Backspace")) {
    return failed;
  }
  if (submit) {
    if (auto failed = press(call, pane, "Enter")) return failed;
  }
  pause_for(200ms);
  return std::nullopt;
}

std::optional<std::string> page_press_key(const AgentBrowserCall& call, const std::string& pane,
                                          std::string_view name) {
  auto events = page_key_event(name);
  if (!events) return events.error();
  // A key that types a character is typing: a guarded field that holds the focus refuses it.
  if (events->down.contains("text") && events->down["text"] != "\r") {
    if (auto refused = page_focus_guard(call, pane)) return refused;
  }
  return send_key(call, pane, *events);
}

}  // namespace zuvo::browser_tools
