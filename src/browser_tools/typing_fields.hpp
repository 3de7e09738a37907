// Typing into a field of the agent's page, and the guard that keeps agents out of password,
// payment and one-time-code fields: it judges the named field before anything happens and the
// focused element right before text or a character key reaches the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "browser_tools/page_snapshot.hpp"

namespace zuvo::browser_tools {

// The refusal for a guarded field, none when an agent may type into it.
std::optional<std::string> page_type_guard(std::string_view node_name, const std::optional<std::string>& type,
                                           const std::optional<std::string>& autocomplete, std::string_view label);
std::optional<std::string> guard_of(const ElementDescription& element);
// The guard on whatever element holds the page's focus now (inside open shadow roots and
// same-origin frames); none when nothing guarded has it. Its own failures are refusals too.
std::optional<std::string> page_focus_guard(const AgentBrowserCall& call, const std::string& pane);
// Replaces the field's whole content with `text` (empty: deletes it), Enter after it on `submit`.
std::optional<std::string> page_type(const AgentBrowserCall& call, const std::string& pane,
                                     const ElementDescription& field, const std::string& text, bool submit);
// The key down and up of a key name; a key that types a character passes the focus guard first.
std::optional<std::string> page_press_key(const AgentBrowserCall& call, const std::string& pane,
                                          std::string_view name);

}  // namespace zuvo::browser_tools
