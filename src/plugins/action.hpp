// What a plugin command does: one of six kinds, read and checked with its manifest and run by the
// front end.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "common/try.hpp"
#include "plugins/strict_json.hpp"

namespace zuvo::plugins {

struct NotifyAction {
  std::string message;
  std::optional<std::string> level;
};
struct OpenPaneAction {
  std::string pane;
};
struct OpenUrlAction {
  std::string url;
};
struct RunInTerminalAction {
  std::string command;
  std::optional<std::string> cwd;
};
struct CallToolAction {
  std::string server;
  std::string tool;
  std::optional<nlohmann::ordered_json> arguments;
};
struct CommandAction {
  std::string command;
};

// In the order of the kinds' list in the unknown-kind message.
using Action = std::variant<NotifyAction, OpenPaneAction, OpenUrlAction, RunInTerminalAction, CallToolAction, CommandAction>;

// Reads the value of a command's `action`; the reader's message with its position on a fault.
std::expected<Action, std::string> read_action(const JsonNode& node);

// The action's own rules. `command_ids` are every command of the manifest, `pane_ids` every pane.
Status check_action(const Action& action, std::string_view command_prefix,
                    const std::unordered_set<std::string>& pane_ids, const std::unordered_set<std::string>& command_ids);

// {"type": kind, fields in their order}, absent optional values as null.
void to_json(nlohmann::ordered_json& out, const Action& action);

}  // namespace zuvo::plugins
