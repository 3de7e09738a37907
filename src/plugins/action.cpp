#include "plugins/action.hpp"

#include <array>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "plugins/json_fields.hpp"
#include "plugins/text_rules.hpp"

namespace zuvo::plugins {

namespace {

constexpr std::array<FieldSpec, 6> kKinds{{{"notify"}, {"openPane"}, {"openUrl"}, {"runInTerminal"}, {"callTool"}, {"command"}}};
constexpr std::array<FieldSpec, 2> kNotifyFields{{{"message", true}, {"level"}}};
constexpr std::array<FieldSpec, 1> kActionPaneFields{{{"pane", true}}};
constexpr std::array<FieldSpec, 1> kUrlFields{{{"url", true}}};
constexpr std::array<FieldSpec, 2> kTerminalFields{{{"command", true}, {"cwd"}}};
constexpr std::array<FieldSpec, 3> kToolFields{{{"server", true}, {"tool", true}, {"arguments"}}};
constexpr std::array<FieldSpec, 1> kActionCommandFields{{{"command", true}}};

constexpr std::array<std::span<const FieldSpec>, 6> kFieldsByKind{kNotifyFields, kActionPaneFields,    kUrlFields,
                                                                  kTerminalFields, kToolFields, kActionCommandFields};

using Fields = std::array<const JsonNode*, 3>;

// The kind's values from the held keys, faults placed at the action's closing brace.
std::expected<Fields, std::string> match_fields(const JsonNode& action, std::size_t kind,
                                                const std::vector<const JsonMember*>& held) {
  auto fields = kFieldsByKind[kind];
  Fields values{};
  auto at_end = [&](std::string text) { return std::unexpected(text + at_pos(action.end)); };
  for (const auto* member : held) {
    std::size_t index = 0;
    while (index < fields.size() && fields[index].name != member->key) ++index;
    if (index == fields.size()) return at_end("unknown field `" + member->key + "`, expected " + expected_names(fields));
    if (values[index]) return at_end("duplicate field `" + member->key + "`");
    values[index] = &member->value;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const JsonNode* value = values[i];
    bool optional = !fields[i].required;
    bool any_json = kind == 4 && i == 2;
    if (!value) {
      if (optional) continue;
      return at_end("missing field `" + std::string(fields[i].name) + "`");
    }
    if (any_json) continue;
    if (value->type == JsonNode::Type::String || (optional && value->type == JsonNode::Type::Null)) continue;
    return at_end("invalid type: " + describe_found(*value) + ", expected a string");
  }
  return values;
}

std::string text_of(const JsonNode* node) { return node->text; }
std::optional<std::string> optional_text_of(const JsonNode* node) {
  if (!node || node->type == JsonNode::Type::Null) return std::nullopt;
  return node->text;
}

bool is_url_char_ok(char32_t c) { return !is_unicode_space(c) && !is_control(c); }

}  // namespace

std::expected<Action, std::string> read_action(const JsonNode& node) {
  if (node.type != JsonNode::Type::Object) return type_fault(node, "internally tagged enum Action");
  std::optional<std::size_t> kind;
  std::vector<const JsonMember*> held;
  for (const auto& member : node.members) {
    if (member.key != "type") {
      held.push_back(&member);
      continue;
    }
    if (kind) return std::unexpected("duplicate field `type`" + at_pos(member.key_end));
    if (member.value.type != JsonNode::Type::String) return type_fault(member.value, "variant identifier");
    std::size_t index = 0;
    while (index < kKinds.size() && kKinds[index].name != member.value.text) ++index;
    if (index == kKinds.size()) {
      return std::unexpected("unknown variant `" + member.value.text + "`, expected " + expected_names(kKinds) +
                             at_pos(member.value.end));
    }
    kind = index;
  }
  if (!kind) return std::unexpected("missing field `type`" + at_pos(node.end));
  auto values = match_fields(node, *kind, held);
  if (!values) return std::unexpected(values.error());
  const auto& v = *values;
  switch (*kind) {
    case 0: return NotifyAction{text_of(v[0]), optional_text_of(v[1])};
    case 1: return OpenPaneAction{text_of(v[0])};
    case 2: return OpenUrlAction{text_of(v[0])};
    case 3: return RunInTerminalAction{text_of(v[0]), optional_text_of(v[1])};
    case 4: {
      CallToolAction call{text_of(v[0]), text_of(v[1]), std::nullopt};
      if (v[2] && v[2]->type != JsonNode::Type::Null) call.arguments = to_ordered_json(*v[2]);
      return call;
    }
    default: return CommandAction{text_of(v[0])};
  }
}

Status check_action(const Action& action, std::string_view command_prefix,
                    const std::unordered_set<std::string>& pane_ids, const std::unordered_set<std::string>& command_ids) {
  auto refuse = [](std::string text) -> Status { return fail(CommandError::invalid_input(std::move(text))); };
  if (const auto* notify = std::get_if<NotifyAction>(&action)) {
    TRY(check_one_line("a notify message", notify->message, 500));
    if (notify->level && *notify->level != "info" && *notify->level != "success" && *notify->level != "warning" &&
        *notify->level != "error") {
      return refuse("notify level is info, success, warning or error");
    }
  } else if (const auto* pane = std::get_if<OpenPaneAction>(&action)) {
    if (!pane_ids.contains(pane->pane)) return refuse("openPane names " + quoted_text(pane->pane) + ", which the plugin does not contribute");
  } else if (const auto* url = std::get_if<OpenUrlAction>(&action)) {
    bool scheme = url->url.starts_with("http://") || url->url.starts_with("https://");
    bool clean = true;
    for (char32_t c : code_points(url->url)) clean = clean && is_url_char_ok(c);
    if (!scheme || url->url.size() > 2000 || !clean) return refuse("openUrl needs an http or https URL, not " + quoted_text(url->url));
  } else if (const auto* terminal = std::get_if<RunInTerminalAction>(&action)) {
    TRY(check_one_line("a terminal command", terminal->command, 2000));
    if (terminal->cwd && *terminal->cwd != "workspace" && *terminal->cwd != "plugin") {
      return refuse("runInTerminal cwd is \"workspace\" or \"plugin\"");
    }
  } else if (const auto* call = std::get_if<CallToolAction>(&action)) {
    TRY(check_one_line("callTool server", call->server, 64));
    TRY(check_one_line("callTool tool", call->tool, 128));
    if (call->arguments && !call->arguments->is_object()) return refuse("callTool arguments are a JSON object");
  } else if (const auto* command = std::get_if<CommandAction>(&action)) {
    TRY(check_one_line("a command id", command->command, 200));
    if (command->command.starts_with(command_prefix) && !command_ids.contains(command->command)) {
      return refuse(command->command + " is not one of the plugin's commands");
    }
  }
  return {};
}

void to_json(nlohmann::ordered_json& out, const Action& action) {
  auto optional = [](const std::optional<std::string>& value) { return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr); };
  out = nlohmann::ordered_json::object();
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, NotifyAction>) {
          out["type"] = "notify";
          out["message"] = kind.message;
          out["level"] = optional(kind.level);
        } else if constexpr (std::is_same_v<Kind, OpenPaneAction>) {
          out["type"] = "openPane";
          out["pane"] = kind.pane;
        } else if constexpr (std::is_same_v<Kind, OpenUrlAction>) {
          out["type"] = "openUrl";
          out["url"] = kind.url;
        } else if constexpr (std::is_same_v<Kind, RunInTerminalAction>) {
          out["type"] = "runInTerminal";
          out["command"] = kind.command;
          out["cwd"] = optional(kind.cwd);
        } else if constexpr (std::is_same_v<Kind, CallToolAction>) {
          out["type"] = "callTool";
          out["server"] = kind.server;
          out["tool"] = kind.tool;
          out["arguments"] = kind.arguments ? *kind.arguments : nlohmann::ordered_json(nullptr);
        } else {
          out["type"] = "command";
          out["command"] = kind.command;
        }
      },
      action);
}

}  // namespace zuvo::plugins
