#include "agents/hooks_receiver_payload.hpp"

#include <array>
#include <utility>
#include <vector>

#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::agents {

namespace {

using nlohmann::json;

constexpr std::size_t kDoingChars = 120;
constexpr std::size_t kPromptChars = 400;
constexpr std::size_t kMessageChars = 120;
constexpr std::size_t kReplyChars = 400;

bool is_space_at(std::string_view text, std::size_t offset, std::size_t& length) {
  auto decoded = decode_utf8_at(text, offset);
  length = decoded.length;
  return decoded.valid && is_unicode_space(decoded.code);
}

std::optional<std::string> payload_text_of(const json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  return hook_json_text(object, key);
}

std::optional<std::string> first_of(const json& input, std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    if (auto value = payload_text_of(input, key)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> tool_value(const std::string& tool, const json& input, const std::optional<std::string>& cwd) {
  auto relative = [&](std::optional<std::string> path) -> std::optional<std::string> {
    if (!path) return std::nullopt;
    return hook_relative_path(*path, cwd);
  };
  if (tool == "Bash" || tool == "PowerShell") return first_of(input, {"command"});
  if (tool == "Read" || tool == "Edit" || tool == "Write" || tool == "MultiEdit") {
    return relative(first_of(input, {"file_path"}));
  }
  if (tool == "NotebookEdit") return relative(first_of(input, {"notebook_path", "file_path"}));
  if (tool == "Grep" || tool == "Glob") return first_of(input, {"pattern"});
  if (tool == "Task" || tool == "Agent") return first_of(input, {"description", "subagent_type"});
  if (tool == "Skill") return first_of(input, {"skill", "command"});
  if (tool == "WebFetch") return first_of(input, {"url"});
  if (tool == "WebSearch") return first_of(input, {"query"});
  return first_of(input, {"description", "command", "file_path", "query"});
}

std::optional<std::string> doing_of(const json& body, const std::optional<std::string>& tool,
                                    const std::optional<std::string>& cwd) {
  if (!tool) return std::nullopt;
  auto input = body.find("tool_input");
  if (input == body.end() || !input->is_object()) return std::nullopt;

  std::optional<std::string> doing;
  if (auto value = tool_value(*tool, *input, cwd)) doing = hook_abbreviate(first_filled_line(*value, trim_white_space), kDoingChars);

  if (*tool == "AskUserQuestion") {
    auto questions = input->find("questions");
    if (questions != input->end() && questions->is_array() && !questions->empty() && questions->front().is_object()) {
      auto question = questions->front().find("question");
      if (question != questions->front().end() && question->is_string()) {
        doing = hook_abbreviate(question->get_ref<const std::string&>(), kDoingChars);
      }
    }
  }
  return doing;
}

std::optional<std::string> shortened(std::optional<std::string> text, std::size_t max_chars) {
  if (text) *text = hook_abbreviate(*text, max_chars);
  return text;
}

}  // namespace

bool hook_event_name_valid(std::string_view name) {
  if (name.empty() || name.size() > kHookEventNameMax) return false;
  for (char c : name) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

std::optional<std::string> hook_json_text(const nlohmann::json& object, std::string_view key) {
  auto value = object.find(key);
  if (value == object.end() || !value->is_string()) return std::nullopt;
  auto trimmed = trim_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string hook_abbreviate(std::string_view text, std::size_t max_chars) {
  std::string joined;
  std::vector<std::size_t> starts;  // where each character of `joined` begins
  bool gap = false;
  std::size_t length = 0;
  for (std::size_t at = 0; at < text.size(); at += length) {
    if (is_space_at(text, at, length)) {
      gap = !joined.empty();
      continue;
    }
    if (gap) {
      starts.push_back(joined.size());
      joined.push_back(' ');
      gap = false;
    }
    starts.push_back(joined.size());
    auto decoded = decode_utf8_at(text, at);
    if (decoded.valid) {
      joined.append(text.substr(at, decoded.length));
    } else {
      append_utf8(joined, U'\uFFFD');
    }
  }
  if (starts.size() <= max_chars) return joined;
  joined.resize(max_chars == 0 ? 0 : starts[max_chars - 1]);
  return joined + "\u2026";
}

std::string hook_relative_path(std::string_view path, const std::optional<std::string>& cwd) {
  if (!cwd) return std::string(path);
  auto base = without_trailing_slashes(*cwd);
  auto full = without_trailing_slashes(path);
  if (base.size() >= full.size() || !full.starts_with(base)) return std::string(path);
  if (base.empty()) return path.starts_with('/') ? std::string(path.substr(1)) : std::string(path);
  if (path[base.size()] != '/') return std::string(path);
  return std::string(path.substr(base.size() + 1));
}

terminals::HookEvent hook_payload_read(std::string event, const std::optional<std::string>& body) {
  terminals::HookEvent hook;
  hook.name = std::move(event);
  if (!body) return hook;
  auto bounded = json_parse_bounded(*body);
  if (!bounded || !bounded->is_object()) return hook;
  const auto& parsed = *bounded;

  auto cwd = hook_json_text(parsed, "cwd");
  hook.session_id = hook_json_text(parsed, "session_id");
  hook.permission_mode = hook_json_text(parsed, "permission_mode");
  hook.prompt = shortened(hook_json_text(parsed, "prompt"), kPromptChars);
  hook.tool_name = hook_json_text(parsed, "tool_name");
  hook.detail = doing_of(parsed, hook.tool_name, cwd);
  hook.notification_type = hook_json_text(parsed, "notification_type");
  hook.message = shortened(hook_json_text(parsed, "message"), kMessageChars);
  hook.last_assistant_message = shortened(hook_json_text(parsed, "last_assistant_message"), kReplyChars);
  hook.reason = hook_json_text(parsed, "reason");
  if (!hook.reason) hook.reason = hook_json_text(parsed, "trigger");
  hook.error = hook_json_text(parsed, "error");
  auto agent = parsed.find("agent_id");
  hook.is_subagent = agent != parsed.end() && !agent->is_null();
  return hook;
}

}  // namespace zuvo::agents
