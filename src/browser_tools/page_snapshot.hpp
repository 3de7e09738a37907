// The page as an agent reads it: the outline of the whole page or of one element, the standard
// answer after an action, and the small reads every tool starts with (the agent's pane, a ref, the
// element a ref names).
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "browser_tools/page_arguments.hpp"
#include "browser_tools/page_calls.hpp"

namespace zuvo::browser_tools {

struct PageSnapshot {
  std::string text;
  std::string title;
  std::string url;
  std::size_t shown = 0;
  std::size_t left_out = 0;
};

struct ElementDescription {
  std::string node_name;
  std::string label;
  std::map<std::string, std::string> attributes;  // names in ASCII lower case
  std::int64_t node = 0;
};

inline constexpr std::string_view kNoPageYetText = "No page is open for you yet: open one with browser_navigate.";
inline constexpr std::string_view kPaneClosedText =
    "Your Browser pane is closed. Open a page again with browser_navigate.";
inline constexpr std::string_view kUserProfileText =
    "Your Browser pane is open in the user's own browser profile, with their signed-in pages, so ZUVOFORGE does not "
    "let an agent drive it. Ask the user to give you a pane of your own, then open the page with browser_navigate.";

std::expected<std::string, std::string> page_agent_pane(const AgentBrowserCall& call);
std::expected<std::int64_t, std::string> page_parse_ref(std::string_view ref);
std::expected<PageSnapshot, std::string> page_snapshot(const AgentBrowserCall& call, const std::string& pane,
                                                       std::optional<std::int64_t> node, AnswerCaps caps);
// The snapshot of a full-tree answer; the error names a node the tree does not hold.
std::expected<PageSnapshot, std::string> snapshot_of_tree(const nlohmann::json& tree, std::optional<std::int64_t> node,
                                                          AnswerCaps caps);
// The answer after an action; it also tells the user in the pane what the agent did.
std::expected<ToolItems, std::string> page_answer(const AgentBrowserCall& call, const std::string& pane,
                                                  const std::string& action, std::optional<std::uint64_t> console,
                                                  AnswerCaps caps);
std::string answer_text(std::string_view action, const PageSnapshot& snapshot, std::string_view report);
std::expected<ElementDescription, std::string> page_describe_element(const AgentBrowserCall& call,
                                                                     const std::string& pane, std::string_view ref);
// Attribute pairs of a "DOM.describeNode" node, names lower-cased, later pairs winning.
std::map<std::string, std::string> described_attributes(const nlohmann::json& node);

nlohmann::json text_item(std::string text);

}  // namespace zuvo::browser_tools
