// browser_click, browser_hover, browser_type, browser_select, browser_press_key and
// browser_scroll: the tools that act on an element or send input.
#include <algorithm>

#include "browser_tools/agent_control.hpp"
#include "browser_tools/element_calls.hpp"
#include "browser_tools/key_names.hpp"
#include "browser_tools/outline_text.hpp"
#include "browser_tools/page_arguments.hpp"
#include "browser_tools/page_snapshot.hpp"
#include "browser_tools/page_tools.hpp"
#include "browser_tools/pointer_actions.hpp"
#include "browser_tools/typing_fields.hpp"
#include "common/text.hpp"

namespace zuvo::browser_tools {
namespace {

using namespace std::chrono_literals;

// For an element without a box there is no point to press, so the page itself has to raise the
// click.
constexpr std::string_view kOwnClickFunction = "function () { this.click(); }";

// Runs on an OPTION. A list that takes several choices has the option toggled, a plain list has it
// set. Setting it from script fires no events, so input and change are sent by hand for the page's
// own listeners. Null means the option sits in no select, which click_element words as a failure.
constexpr std::string_view kOptionFunction =
    "function () {\n"
    "    const list = this.closest('select');\n"
    "    if (!list) return null;\n"
    "    if (list.multiple) this.selected = !this.selected; else this.selected = true;\n"
    "    list.dispatchEvent(new Event('input', { bubbles: true }));\n"
    "    list.dispatchEvent(new Event('change', { bubbles: true }));\n"
    "    return this.label || this.text;\n"
    "}";

// Compares the wanted texts with each option's value, label and text, trimmed and in lower case. A
// multiple list ends with exactly the fitting options selected, so earlier choices are lost. A
// plain list takes the first fit in the list's own order, not the caller's: wanted B and A over
// the options A, B chooses A. With no fit nothing changes and the option labels come back for the
// refusal text.
constexpr std::string_view kSelectFunction =
    "function (wanted) {\n"
    "    if (this.tagName !== 'SELECT') return { ok: false, why: 'not a list' };\n"
    "    const norm = (s) => String(s).trim().toLowerCase();\n"
    "    const want = wanted.map(norm);\n"
    "    const fits = (o) => want.includes(norm(o.value)) || want.includes(norm(o.label)) || want.includes(norm(o.text));\n"
    "    const options = [...this.options];\n"
    "    const hits = options.filter(fits);\n"
    "    if (!hits.length) return { ok: false, options: options.map((o) => o.label || o.text) };\n"
    "    if (this.multiple) options.forEach((o) => (o.selected = fits(o)));\n"
    "    else hits[0].selected = true;\n"
    "    this.dispatchEvent(new Event('input', { bubbles: true }));\n"
    "    this.dispatchEvent(new Event('change', { bubbles: true }));\n"
    "    return { ok: true, chosen: (this.multiple ? hits : [hits[0]]).map((o) => o.label || o.text) };\n"
    "}";

// The order matters: tool_scroll reads these by index as top of the view, height of the view and
// height of the page.
constexpr std::string_view kPositionExpression =
    "[Math.round(scrollY), Math.round(innerHeight), Math.round(document.documentElement.scrollHeight)]";

// Both outcomes become a ToolResult here: a failure goes to the agent as a plain sentence, an
// answer as its items.
ToolResult input_tool_result(std::expected<ToolItems, std::string> answer) {
  if (!answer) return answer.error();
  return std::move(*answer);
}

// The pane, then the element the "ref" argument names.
struct Target {
  std::string pane;
  ElementDescription element;
};

// Shared first step of click, hover, type and select. DOM is enabled before the ref is looked up,
// and a missing ref, a malformed one or an element that is gone ends the tool before any mark is
// taken or input sent.
std::expected<Target, std::string> element_of(const AgentBrowserCall& call, const std::string& pane,
                                              const nlohmann::json& arguments) {
  page_enable_dom(call, pane);
  auto ref = required_text(arguments, "ref");
  if (!ref) return std::unexpected(ref.error());
  auto element = page_describe_element(call, pane, *ref);
  if (!element) return std::unexpected(element.error());
  return Target{pane, std::move(*element)};
}

// Clicks in one of three ways: an OPTION is chosen by script, an element with a point gets real
// mouse input, and one without a box gets the page's own click. The highlight and the page objects
// may be left behind on a failure, so the caller has to clear both whatever comes back.
std::expected<std::string, std::string> click_element(const AgentBrowserCall& call, const Target& target) {
  const auto& element = target.element;
  // This branch returns before the action event and the highlight, so choosing an option shows
  // neither.
  if (element.node_name == "OPTION") {
    auto chosen = page_call_function(call, target.pane, element.node, kOptionFunction, nlohmann::json::array());
    if (!chosen) return std::unexpected(chosen.error());
    if (!chosen->is_string()) return std::unexpected(element.label + " is not in a list to choose from.");
    return "Chose \"" + chosen->get<std::string>() + "\".";
  }
  agent_browser_action_event(call, target.pane, "Clicking " + element.label);
  // page_click only yields where to press, a failure text, or that there is no box; the press
  // itself is sent by page_mouse below. Anything that is neither a failure nor a point falls
  // through to the page's own click at the end.
  auto outcome = page_click(call, target.pane, element);
  if (auto* failure = std::get_if<std::string>(&outcome)) return std::unexpected(*failure);
  if (auto* point = std::get_if<ClickPoint>(&outcome)) {
    page_highlight(call, target.pane, element.node);
    // Leaves the highlight up for a moment before the press, since the press may change the page
    // or replace it.
    pause_for(250ms);
    if (auto failed = page_mouse(call, target.pane, point->x, point->y, true)) return std::unexpected(*failed);
    pause_for(200ms);
    page_hide_highlight(call, target.pane);
    return "Clicked " + element.label + ".";
  }
  auto clicked = page_call_function(call, target.pane, element.node, kOwnClickFunction, nlohmann::json::array());
  if (!clicked) return std::unexpected(clicked.error());
  return "Clicked " + element.label + " (it has no box on screen, so through the page's own click).";
}

}  // namespace

// Order of the steps: pane, element, mark, click, clean-up, load wait, answer. The mark has to
// come before the click, or a navigation and console entries caused by the click would count as
// old and be missed.
ToolResult tool_click(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto target = element_of(call, *pane, arguments);
  if (!target) return target.error();
  auto mark = page_mark(call, *pane);
  if (!mark) return mark.error();
  auto done = click_element(call, *target);
  // The clean-up stands before the check of `done` so that it also runs after a failed click.
  page_hide_highlight(call, *pane);
  page_release_objects(call, *pane);
  if (!done) return done.error();
  const auto suffix = page_wait_load(call, *pane, mark->loads);
  return input_tool_result(page_answer(call, *pane, *done + suffix, mark->console, kActionCaps));
}

// Moves the pointer to the element and presses nothing. Unlike the other element tools it does not
// wait for a load, only a fixed pause before the page is read.
ToolResult tool_hover(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto target = element_of(call, *pane, arguments);
  if (!target) return target.error();
  auto mark = page_mark(call, *pane);
  if (!mark) return mark.error();
  const auto& label = target->element.label;
  agent_browser_action_event(call, *pane, "Pointing at " + label);
  // Used here just for the point; the outcome is kept in a local because `point` below refers into
  // it.
  auto outcome = page_click(call, *pane, target->element);
  page_release_objects(call, *pane);
  if (auto* failure = std::get_if<std::string>(&outcome)) return *failure;
  if (std::holds_alternative<NoBox>(outcome)) return label + " has no box on screen to point at.";
  const auto& point = std::get<ClickPoint>(outcome);
  auto moved = page_devtools(call, *pane, "Input.dispatchMouseEvent",
                             mouse_event_params(point.x, point.y, "mouseMoved", "none", 0));
  if (!moved) return moved.error();
  // Gives menus and tips that open on hover time to appear, so that the snapshot in the answer can
  // include them.
  pause_for(400ms);
  return input_tool_result(page_answer(call, *pane, "Pointed at " + label + ".", mark->console, kActionCaps));
}

// Replaces or clears a field's text and can press Enter after it. An empty text is valid input and
// means clearing, so it must not be treated like a missing argument.
ToolResult tool_type(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto text = required_text(arguments, "text");
  if (!text) return text.error();
  const bool submit = flag(arguments, "submit");
  auto target = element_of(call, *pane, arguments);
  if (!target) return target.error();
  const auto& field = target->element;
  // The refusals for guarded fields and for lists come before the mark, the action event and the
  // typing, so a refused field keeps its content.
  if (auto refused = guard_of(field)) return *refused;
  if (field.node_name == "SELECT") return field.label + " is a list: choose in it with browser_select.";
  auto mark = page_mark(call, *pane);
  if (!mark) return mark.error();
  agent_browser_action_event(call, *pane, "Typing into " + field.label);
  auto failed = page_type(call, *pane, field, *text, submit);
  page_hide_highlight(call, *pane);
  page_release_objects(call, *pane);
  if (failed) return *failed;
  const auto suffix = page_wait_load(call, *pane, mark->loads);
  // The two halves combine freely: an empty text with submit reads "Cleared", the label, then "and
  // pressed Enter."
  std::string done = text->empty() ? "Cleared " + field.label : "Typed into " + field.label;
  done += submit ? " and pressed Enter." : ".";
  return input_tool_result(page_answer(call, *pane, done + suffix, mark->console, kActionCaps));
}

// Chooses by script inside the page, without opening the list. The values are checked before the
// element is looked up, so a call without them costs no DevTools round trip for the element.
ToolResult tool_select(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto wanted = select_values(arguments);
  if (!wanted) return std::string("values is missing: the options to choose, by their text.");
  auto target = element_of(call, *pane, arguments);
  if (!target) return target.error();
  const auto& list = target->element;
  if (list.node_name != "SELECT") {
    return list.label + " is not a dropdown list (a select element): click it and its options instead.";
  }
  auto mark = page_mark(call, *pane);
  if (!mark) return mark.error();
  agent_browser_action_event(call, *pane, "Choosing in " + list.label);
  page_highlight(call, *pane, list.node);
  // The function takes a single argument that is itself the list of wanted texts, hence one
  // "value" object around all of them rather than one object for each text.
  auto result = page_call_function(call, *pane, list.node, kSelectFunction,
                                   nlohmann::json::array({nlohmann::json{{"value", *wanted}}}));
  // The choice is already made; the pause keeps the highlight visible before it is removed.
  // Removal and release again come before the result is checked.
  pause_for(250ms);
  page_hide_highlight(call, *pane);
  page_release_objects(call, *pane);
  if (!result) return result.error();
  // A missing "ok" reads as null, which is not equal to true, so an unexpected answer takes the
  // refusal path below instead of being reported as a choice.
  if (result->is_object() && result->value("ok", nlohmann::json()) == true) {
    const auto chosen = joined(json_string_items(result->value("chosen", nlohmann::json())), ", ");
    const auto suffix = page_wait_load(call, *pane, mark->loads);
    return input_tool_result(
        page_answer(call, *pane, "Chose " + chosen + " in " + list.label + "." + suffix, mark->console, kActionCaps));
  }
  const auto options = result->is_object() ? result->value("options", nlohmann::json()) : nlohmann::json();
  return "None of those is an option of " + list.label + ". Its options: " + joined(json_string_items(options), ", ") + ".";
}

// Sends the key to the page without naming an element, so it lands wherever the page has its
// focus.
ToolResult tool_press_key(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  auto key = required_text(arguments, "key");
  if (!key) return key.error();
  // The events are built here just to see whether the key name is known. An unknown one is refused
  // before the mark and the action event, and page_press_key gets the name again later.
  if (auto events = page_key_event(*key); !events) return events.error();
  auto mark = page_mark(call, *pane);
  if (!mark) return mark.error();
  agent_browser_action_event(call, *pane, "Pressing " + *key);
  auto failed = page_press_key(call, *pane, *key);
  page_release_objects(call, *pane);
  if (failed) return *failed;
  const auto suffix = page_wait_load(call, *pane, mark->loads);
  return input_tool_result(page_answer(call, *pane, "Pressed " + *key + "." + suffix, mark->console, kActionCaps));
}

// Scrolls an element into view when a ref is given, otherwise turns the wheel by a share of the
// view. It takes no mark and answers with a position line alone: no snapshot, no console report
// and no load wait.
ToolResult tool_scroll(AgentBrowserCall& call, const nlohmann::json& arguments) {
  auto pane = page_agent_pane(call);
  if (!pane) return pane.error();
  std::string done;
  // A ref wins: direction and screens are not read when one is given.
  if (auto ref = optional_ref(arguments, "ref")) {
    page_enable_dom(call, *pane);
    auto element = page_describe_element(call, *pane, *ref);
    if (!element) return element.error();
    agent_browser_action_event(call, *pane, "Scrolling to " + element->label);
    auto scrolled = page_devtools(call, *pane, "DOM.scrollIntoViewIfNeeded", {{"backendNodeId", element->node}});
    if (!scrolled) return scrolled.error();
    done = "Brought " + element->label + " into view.";
  } else {
    // Exactly "up" scrolls up; a missing or different direction scrolls down.
    const bool up = arguments.is_object() && arguments.value("direction", nlohmann::json()) == "up";
    // A missing number means one screen, and the range is held between a tenth of a screen and
    // ten: 50 becomes 10, 0 becomes 0.1.
    const double screens = std::clamp(number(arguments, "screens").value_or(1.0), 0.1, 10.0);
    auto metrics = page_devtools(call, *pane, "Page.getLayoutMetrics", nlohmann::json::object());
    if (!metrics) return metrics.error();
    const auto viewport = metrics->is_object() ? metrics->value("cssLayoutViewport", nlohmann::json()) : nlohmann::json();
    // Falls back to an 800 by 600 view when the metrics lack a number, so that the wheel still
    // gets a point and a distance.
    auto read = [&](const char* key, double fallback) {
      return viewport.is_object() && viewport.contains(key) && viewport[key].is_number() ? viewport[key].get<double>()
                                                                                           : fallback;
    };
    // Half of the width, with half of the height below, puts the wheel at the middle of the view;
    // a scrollable box lying there can take the scroll instead of the page.
    const double x = read("clientWidth", 800) / 2;
    const double height = read("clientHeight", 600);
    // One screen moves 85 percent of the height, so some lines stay in view for orientation: at a
    // height of 600 that is 510 px, leaving 90 px of overlap. Up makes it -510.
    const double distance = screens * height * 0.85 * (up ? -1 : 1);
    agent_browser_action_event(call, *pane, up ? "Scrolling up" : "Scrolling down");
    auto wheel = page_devtools(call, *pane, "Input.dispatchMouseEvent",
                               {{"type", "mouseWheel"},
                                {"x", x},
                                {"y", height / 2},
                                {"deltaX", 0},
                                {"deltaY", distance},
                                {"pointerType", "mouse"}});
    if (!wheel) return wheel.error();
    done = up ? "Scrolled up." : "Scrolled down.";
  }
  // The position is read only after the scroll has had time to run; read at once it could still be
  // the old one.
  pause_for(350ms);
  auto position = page_devtools(call, *pane, "Runtime.evaluate",
                                {{"expression", std::string(kPositionExpression)}, {"returnByValue", true}});
  if (!position) return position.error();
  // Starts as zeros, and a value that is absent or not a number stays 0. The list 510, 600, 2400
  // reads as "510 to 1110 px of the page's 2400 px".
  std::array<std::int64_t, 3> values{};
  if (position->is_object() && position->contains("result") && (*position)["result"].is_object()) {
    const auto& list = (*position)["result"].value("value", nlohmann::json());
    for (std::size_t i = 0; list.is_array() && i < 3 && i < list.size(); ++i) values[i] = json_int64(list[i]).value_or(0);
  }
  return ToolItems{text_item(done + " The pane shows " + std::to_string(values[0]) + " to " +
                             std::to_string(values[0] + values[1]) + " px of the page's " + std::to_string(values[2]) +
                             " px.")};
}

}  // namespace zuvo::browser_tools
