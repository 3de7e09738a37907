/*
 * Turns the browser's accessibility tree into the outline an agent reads, and turns a ref from
 * that outline back into an element. A ref is the browser's own backend node id, so no table has
 * to be kept between calls, and one whose element has gone is answered with a request for a new
 * snapshot. page_answer joins the pieces for the action tools: what was done, the page's title and
 * address, the console report and the outline.
 */
#include "browser_tools/page_snapshot.hpp"

#include <charconv>

#include "browser/browser_panes.hpp"
#include "browser_tools/agent_control.hpp"
#include "browser_tools/element_calls.hpp"
#include "browser_tools/outline_text.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::browser_tools {
namespace {

// Bounds the report inside an action's answer; browser_console passes its own, unlimited count.
constexpr std::size_t kReportEntries = 20;

std::string gone_from_page(std::string_view ref) {
  return "No element " + std::string(ref) + " is on the page now (it changed): take a new snapshot.";
}

}  // namespace

nlohmann::json text_item(std::string text) { return {{"text", std::move(text)}, {"type", "text"}}; }

// The check that tools run before they touch a pane: the agent has one, it is still open, and it
// is in the agents' profile. The profile is looked up on each call, so a pane closed in between is
// noticed.
std::expected<std::string, std::string> page_agent_pane(const AgentBrowserCall& call) {
  if (!call.pane) return std::unexpected(std::string(kNoPageYetText));
  auto profile = call.context.panes->profile_of(*call.pane);
  if (!profile) return std::unexpected(std::string(kPaneClosedText));
  if (*profile != browser::Profile::Agents) return std::unexpected(std::string(kUserProfileText));
  return *call.pane;
}

// Accepts a ref in the forms an agent may copy: "[ref=e42]" loses its brackets, then "ref=", then
// "e", and gives 42. Plain "e42" and "42" give the same.
std::expected<std::int64_t, std::string> page_parse_ref(std::string_view ref) {
  std::string text = trimmed_text(ref);
  std::string_view rest = text;
  while (rest.starts_with('[')) rest.remove_prefix(1);
  while (rest.ends_with(']')) rest.remove_suffix(1);
  if (rest.starts_with("ref=")) rest.remove_prefix(4);
  if (rest.starts_with('e')) rest.remove_prefix(1);
  // from_chars does not accept a leading plus, so one is removed here.
  if (rest.starts_with('+')) rest.remove_prefix(1);
  std::int64_t number = 0;
  const bool digits = !rest.empty() && (rest[0] == '-' || (rest[0] >= '0' && rest[0] <= '9'));
  if (digits) {
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // The whole rest must be one positive number: "e42x" stops early, "-5" is not above 0, and a
    // number too large for 64 bits sets the error. Each ends in the refusal below.
    if (error == std::errc() && end == rest.data() + rest.size() && number > 0) return number;
  }
  return std::unexpected(quoted_text(ref) + " is not a ref: use one from the snapshot, like e42.");
}

// Works on the JSON alone, without a call to the browser. Title and address come from the root
// even when `node` asks for one part; a tree without nodes gives an empty snapshot, unless a node
// was asked for, which is then reported as gone.
std::expected<PageSnapshot, std::string> snapshot_of_tree(const nlohmann::json& tree, std::optional<std::int64_t> node,
                                                          AnswerCaps caps) {
  // Static, because `nodes` is a reference and the pointers `root` and `start` reach into it; the
  // empty case needs an object that lasts as well.
  static const nlohmann::json kNoNodes = nlohmann::json::array();
  const auto& nodes = tree.is_object() && tree.contains("nodes") && tree["nodes"].is_array() ? tree["nodes"] : kNoNodes;
  const nlohmann::json* root = nullptr;
  for (const auto& candidate : nodes) {
    if (candidate.is_object() && candidate.contains("role") && candidate["role"].is_object() &&
        candidate["role"].value("value", nlohmann::json()) == "RootWebArea") {
      root = &candidate;
      break;
    }
  }
  // Without a RootWebArea the first node stands in, so that there is still something to outline.
  if (!root && !nodes.empty()) root = &nodes[0];

  PageSnapshot snapshot;
  if (root && root->is_object()) {
    if (root->contains("name") && (*root)["name"].is_object()) {
      const auto& name = (*root)["name"].value("value", nlohmann::json());
      if (name.is_string()) snapshot.title = outline_clean_text(name.get<std::string>());
    }
    if (auto url = ax_property(*root, "url"); url && url->is_string()) snapshot.url = url->get<std::string>();
  }
  const auto context = outline_context(nodes, snapshot.url);

  const nlohmann::json* start = root;
  if (node) {
    // Cleared first, so an id that matches nothing cannot fall back to outlining the whole page.
    start = nullptr;
    for (const auto& candidate : nodes) {
      if (candidate.is_object() && candidate.contains("backendDOMNodeId") &&
          json_int64(candidate["backendDOMNodeId"]) == node) {
        start = &candidate;
        break;
      }
    }
    if (!start) {
      return std::unexpected("No element e" + std::to_string(*node) +
                             " is on the page now (it changed): take a new snapshot.");
    }
  }
  std::vector<OutlineEntry> entries;
  if (start) outline_walk(context, *start, 0, entries, 0);
  auto render = outline_render(entries, caps.max_lines, caps.max_bytes);
  snapshot.text = std::move(render.text);
  snapshot.shown = render.shown;
  snapshot.left_out = render.left_out;
  return snapshot;
}

std::expected<PageSnapshot, std::string> page_snapshot(const AgentBrowserCall& call, const std::string& pane,
                                                       std::optional<std::int64_t> node, AnswerCaps caps) {
  auto tree = page_devtools(call, pane, "Accessibility.getFullAXTree", nlohmann::json::object());
  if (!tree) return std::unexpected(tree.error());
  return snapshot_of_tree(*tree, node, caps);
}

// An empty report still leaves its line break, so a blank line then separates the page line from
// the outline.
std::string answer_text(std::string_view action, const PageSnapshot& snapshot, std::string_view report) {
  std::string text(action);
  text += "\nPage: ";
  text += snapshot.title.empty() ? std::string("(no title)") : snapshot.title;
  text += " (" + snapshot.url + ")\n";
  text += report;
  text += '\n';
  text += snapshot.text;
  if (snapshot.left_out) {
    text += "\u2026 " + std::to_string(snapshot.left_out) +
            " more lines are left out: read a part with browser_snapshot and its ref.\n";
  }
  return text;
}

// The snapshot is taken first: when it fails, neither the event nor the report follows. `console`
// is the mark the report starts after; none means since the page loaded.
std::expected<ToolItems, std::string> page_answer(const AgentBrowserCall& call, const std::string& pane,
                                                  const std::string& action, std::optional<std::uint64_t> console,
                                                  AnswerCaps caps) {
  auto snapshot = page_snapshot(call, pane, std::nullopt, caps);
  if (!snapshot) return std::unexpected(snapshot.error());
  agent_browser_action_event(call, pane, agent_browser_summary(action));
  const auto report = page_console_report(call, pane, console, kReportEntries);
  return ToolItems{text_item(answer_text(action, *snapshot, report))};
}

// DevTools gives attributes as one flat list of names and values in turn: "id", "q", "type",
// "text" becomes id=q and type=text. Names are put in lower case, a repeated name keeps its last
// value, and a last name without a value is dropped.
std::map<std::string, std::string> described_attributes(const nlohmann::json& node) {
  std::map<std::string, std::string> attributes;
  if (!node.is_object() || !node.contains("attributes") || !node["attributes"].is_array()) return attributes;
  const auto& items = node["attributes"];
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    std::string name = items[i].is_string() ? ascii_lower(items[i].get<std::string>()) : std::string();
    attributes[std::move(name)] = items[i + 1].is_string() ? items[i + 1].get<std::string>() : std::string();
  }
  return attributes;
}

// Resolves a ref to the element's name, attributes and label. The callers shown enable DOM first.
std::expected<ElementDescription, std::string> page_describe_element(const AgentBrowserCall& call,
                                                                     const std::string& pane, std::string_view ref) {
  auto node = page_parse_ref(ref);
  if (!node) return std::unexpected(node.error());
  auto answer = page_devtools(call, pane, "DOM.describeNode", {{"backendNodeId", *node}});
  auto name = answer ? described_node_name(*answer) : std::nullopt;
  // A failed DevTools call ends here too, so its own text is replaced by the advice to take a new
  // snapshot.
  if (!name) return std::unexpected(gone_from_page(ref));
  ElementDescription description;
  description.node_name = *name;
  description.attributes = described_attributes((*answer)["node"]);
  description.label = page_element_label(call, pane, *node, *name);
  description.node = *node;
  return description;
}

}  // namespace zuvo::browser_tools
