/*
 * Builds the JSON definitions that tell an agent which browser tools exist, and answers whether a
 * name is among them. Small helpers make the schema pieces, `tool` wraps them into one definition,
 * and browser_mcp_tools lines the definitions up. The name check walks that same list, so a tool
 * added there is known at once. The schemas and texts only describe the tools; nothing here runs
 * one or checks arguments against a schema.
 */
#include "browser_tools/tool_catalogue.hpp"

#include <initializer_list>
#include <string>

namespace zuvo::browser_tools {

namespace {

using nlohmann::json;

// `required` must name keys of `properties`; nothing here compares the two. `read_only` becomes
// readOnlyHint, while the other two hints are the same for each tool. The title is written twice,
// inside the annotations and beside the name.
json tool(std::string_view name, std::string_view title, std::string_view description, json properties,
          std::initializer_list<std::string_view> required, bool read_only) {
  // Starts as an array, not a default json, which would be null: a tool that requires nothing then
  // gets "required": [] in its schema.
  json names = json::array();
  for (auto entry : required) names.push_back(entry);
  return {
      {"annotations", {{"destructiveHint", false}, {"openWorldHint", true}, {"readOnlyHint", read_only}, {"title", title}}},
      {"description", description},
      {"inputSchema",
       {{"additionalProperties", false}, {"properties", std::move(properties)}, {"required", std::move(names)}, {"type", "object"}}},
      {"name", name},
      {"title", title},
  };
}

// The phrase completes a sentence: "to click" gives "The ref of the element to click, from the
// latest snapshot (like e42)."
json element_ref(std::string_view phrase) {
  return {{"description", "The ref of the element " + std::string(phrase) + ", from the latest snapshot (like e42)."},
          {"type", "string"}};
}

// The double braces matter: a list of key and value pairs becomes a JSON object, while a single
// pair in one set of braces would become an array of two strings.
json typed(std::string_view type) { return {{"type", type}}; }

json described(std::string_view type, std::string_view description) {
  return {{"description", description}, {"type", type}};
}

}  // namespace

// In the nested braces below, a list made up of pairs that start with a string becomes an object
// and a plain list of strings becomes an array. So {"back", "forward", "reload"} is an enum array
// inside an object.
json browser_mcp_tools() {
  json tools = json::array();
  tools.push_back(tool(
      "browser_navigate", "Open a page",
      "Open a web address in your Browser pane in ZUVOFORGE (it opens beside you the first time; the user watches it). "
      "Waits for the page to load, then answers with its snapshot and the errors it reported. http and https only; a "
      "port alone (5173) or localhost:5173 means http://localhost.",
      {{"url", described("string", "The address, like http://localhost:5173/ or example.com.")}}, {"url"}, false));
  tools.push_back(tool("browser_go", "Back, forward or reload",
                       "Go back or forward in the page's history, or reload it; answers with the page afterwards.",
                       {{"action", {{"enum", {"back", "forward", "reload"}}, {"type", "string"}}}}, {"action"}, false));
  // Uses `described` instead of element_ref because the ref may be left out here, and its text has
  // to say so.
  tools.push_back(tool("browser_snapshot", "Read the page",
                       "The page as an outline: headings, text, links, buttons, fields and lists, each with a ref for "
                       "the other tools. With ref, only that part of the page.",
                       {{"ref", described("string", "Optional: read only this element and what is inside it.")}}, {},
                       true));
  // Only `ref` picks the element; `element` is wording for the user and may be left out.
  tools.push_back(tool("browser_click", "Click",
                       "Click an element as a person would (it is scrolled into view first; an element covered by "
                       "another is refused, with what covers it). Answers with the page afterwards and any errors the "
                       "click caused.",
                       {{"element", described("string", "What you click, in a few words (shown to the user).")},
                        {"ref", element_ref("to click")}},
                       {"ref"}, false));
  // `text` is required but has no minimum length, so clearing a field takes an explicit empty
  // string and not a missing key.
  tools.push_back(tool("browser_type", "Type into a field",
                       "Replace the text of a field with `text` (an empty text clears it); with submit, press Enter "
                       "afterwards. Password, payment and one-time-code fields are refused: ask the user to type those.",
                       {{"ref", element_ref("to type into")},
                        {"submit", described("boolean", "Press Enter after typing.")},
                        {"text", typed("string")}},
                       {"ref", "text"}, false));
  // `values` is an array even for a single choice, and minItems keeps an empty list outside the
  // schema.
  tools.push_back(tool("browser_select", "Choose in a list",
                       "Choose options in a dropdown list (a select element) by their text or value.",
                       {{"ref", element_ref("of the list")},
                        {"values", {{"items", typed("string")}, {"minItems", 1}, {"type", "array"}}}},
                       {"ref", "values"}, false));
  tools.push_back(tool("browser_press_key", "Press a key",
                       "Press a key where the page has the keyboard: Enter, Escape, Tab, Backspace, Delete, the arrows, "
                       "Home, End, PageUp, PageDown, F1 to F12, Space or one character, with Control, Shift, Alt or "
                       "Meta joined by + (Shift+Tab, Control+A).",
                       {{"key", typed("string")}}, {"key"}, false));
  tools.push_back(tool("browser_hover", "Point at",
                       "Move the mouse over an element (menus and tooltips that open on hover); answers with the page "
                       "afterwards.",
                       {{"ref", element_ref("to point at")}}, {"ref"}, false));
  // Nothing is required, so `{}` satisfies the schema. `screens` takes fractions, from a tenth of
  // a screen up to 10.
  tools.push_back(tool("browser_scroll", "Scroll",
                       "Scroll an element into view, or the page up or down by screens (for a screenshot of another "
                       "part; the snapshot reads the whole page anyway).",
                       {{"direction", {{"enum", {"up", "down"}}, {"type", "string"}}},
                        {"ref", described("string", "Optional: the element to bring into view.")},
                        {"screens", {{"maximum", 10}, {"minimum", 0.1}, {"type", "number"}}}},
                       {}, false));
  // The limit of 30 seconds stands both in the description and in the schema of `seconds`; change
  // them together. The tool is marked read-only because waiting does not act on the page.
  tools.push_back(tool("browser_wait", "Wait",
                       "Wait until a text shows on the page (or, with gone, until it no longer does), at most 30 "
                       "seconds; or wait a number of seconds. Answers with the page afterwards.",
                       {{"gone", typed("string")},
                        {"seconds", {{"maximum", 30}, {"minimum", 0}, {"type", "number"}}},
                        {"text", typed("string")}},
                       {}, true));
  // The properties need json::object() here: an empty pair of braces would make a null, and the
  // schema would lose its object. The empty braces after it are the list of required names, where
  // they do mean an empty list.
  tools.push_back(tool("browser_screenshot", "Screenshot",
                       "A picture of the page as the pane shows it (JPEG). The snapshot is cheaper: use this when the "
                       "look matters (layout, colours, images).",
                       json::object(), {}, true));
  tools.push_back(tool("browser_console", "Page errors",
                       "The page's console errors and warnings, uncaught exceptions and failed requests since it "
                       "loaded; with all, also those of the pages before it.",
                       {{"all", typed("boolean")}}, {}, true));
  return tools;
}

// Builds the whole list for each question and compares names exactly, so "Browser_click" and
// "click" are both unknown.
bool browser_mcp_tool_known(std::string_view name) {
  for (const auto& definition : browser_mcp_tools()) {
    // get_ref compares without copying the string, but throws if the name is not a string; `tool`
    // stores it as one. The list lives until the loop ends, so the reference stays valid.
    if (definition["name"].get_ref<const std::string&>() == name) return true;
  }
  return false;
}

}  // namespace zuvo::browser_tools
