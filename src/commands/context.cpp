#include "commands/context.hpp"

#include "state/app_state.hpp"

#include <charconv>
#include <strings.h>

namespace zuvo::commands {

namespace detail {
std::string describe_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}
}  // namespace detail

AppState& CommandContext::state() { return *state_ptr(); }

std::shared_ptr<AppState> CommandContext::state_ptr() {
  if (!state_) state_ = app_->state();
  if (!state_) {
    throw ArgsError{"state not managed for field `state` on command `" + std::string(command()) +
                    "`. You must call `.manage()` before using this command"};
  }
  return state_;
}

const nlohmann::json* CommandContext::member(std::string_view key) {
  if (invocation_.raw_body) {
    fail_arg(key, "command " + std::string(command()) + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
  }
  if (!invocation_.args.is_object()) return nullptr;
  auto it = invocation_.args.find(key);
  return it == invocation_.args.end() ? nullptr : &*it;
}

Channel CommandContext::channel_arg(std::string_view key) {
  const nlohmann::json* value = member(key);
  if (!value || value->is_null()) {
    fail_arg(key, "command " + std::string(command()) + " missing required key " + std::string(key));
  }
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  std::uint32_t id = 0;
  bool valid = false;
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (text.starts_with(kPrefix)) {
      const char* begin = text.data() + kPrefix.size();
      const char* end = text.data() + text.size();
      auto [ptr, ec] = std::from_chars(begin, end, id);
      valid = ec == std::errc() && ptr == end && begin != end;
    }
  }
  if (!valid) {
    std::string shown = value->is_string() ? value->get<std::string>() : value->dump();
    fail_arg(key, "invalid channel value `" + shown +
                      "`, expected a string in the `__CHANNEL__:ID` format");
  }
  return app_->channel(id);
}

std::optional<std::string> CommandContext::header(std::string_view name) const {
  for (const auto& [key, value] : invocation_.headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

void CommandContext::fail_arg(std::string_view key, const std::string& reason) const {
  throw ArgsError{invalid_args_text(command(), key, reason)};
}

}  // namespace zuvo::commands
