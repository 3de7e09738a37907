// What a command wrapper sees: its decoded arguments, the application state and handle, and for
// the one raw-body command the bytes and headers. Wrappers decode every argument before they act;
// a decoding failure answers the "invalid args" text and runs nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/app_handle.hpp"
#include "runtime/channel.hpp"

namespace zuvo {
struct AppState;
}

namespace zuvo::commands {

// Raised only inside the commands layer and caught by the dispatcher around the wrapper.
struct ArgsError {
  std::string text;
};

// "invalid args `<key>` for command `<command>`: <reason>", the text of every argument refusal.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Invocation {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  // Set for a raw-bytes payload instead of a JSON object.
  std::optional<std::string> raw_body;
  Headers headers;
};

namespace detail {
std::string describe_json(const nlohmann::json& value);
template <typename T>
constexpr std::string_view type_label() {
  if constexpr (std::is_same_v<T, bool>) return "a boolean";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  else if constexpr (std::is_floating_point_v<T>) return "f64";
  else if constexpr (std::is_same_v<T, std::string>) return "a string";
  else return "a value of the expected shape";
}

// Decodes one value, or gives the reason in the manner of the JSON reader.
template <typename T>
std::optional<T> decode(const nlohmann::json& value, std::string& reason) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (value.is_number_integer()) {
      bool fits = value.is_number_unsigned()
                      ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                      : (value.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                         (value.get<std::int64_t>() < 0 ||
                          static_cast<std::uint64_t>(value.get<std::int64_t>()) <=
                              static_cast<std::uint64_t>(std::numeric_limits<T>::max())));
      if (fits) return value.get<T>();
      reason = "invalid value: integer `" + value.dump() + "`, expected " + std::string(type_label<T>());
      return std::nullopt;
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (value.is_number()) return value.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (value.is_string()) return value.get<std::string>();
  } else {
    try {
      return value.get<T>();
    } catch (const nlohmann::json::exception& error) {
      reason = error.what();
      return std::nullopt;
    }
  }
  reason = "invalid type: " + describe_json(value) + ", expected " + std::string(type_label<T>());
  return std::nullopt;
}
}  // namespace detail

class CommandContext {
 public:
  CommandContext(std::shared_ptr<App> app, const Invocation& invocation)
      : app_(std::move(app)), invocation_(invocation) {}

  std::string_view command() const { return invocation_.name; }
  App& app() const { return *app_; }
  const std::shared_ptr<App>& app_ptr() const { return app_; }
  // The managed state; a command that runs before it is registered fails as the framework does.
  AppState& state();
  std::shared_ptr<AppState> state_ptr();

  template <typename T>
  T arg(std::string_view key) {
    const nlohmann::json* value = member(key);
    if (!value || value->is_null()) {
      fail_arg(key, "command " + std::string(command()) + " missing required key " + std::string(key));
    }
    return decode_or_fail<T>(key, *value);
  }

  template <typename T>
  std::optional<T> optional_arg(std::string_view key) {
    const nlohmann::json* value = member(key);
    if (!value || value->is_null()) return std::nullopt;
    return decode_or_fail<T>(key, *value);
  }

  // The channel named by "__CHANNEL__:<id>" under `key` (every command calls it "onEvent").
  Channel channel_arg(std::string_view key = "onEvent");

  const std::optional<std::string>& raw_body() const { return invocation_.raw_body; }
  std::optional<std::string> header(std::string_view name) const;

  [[noreturn]] void fail_arg(std::string_view key, const std::string& reason) const;

 private:
  const nlohmann::json* member(std::string_view key);
  template <typename T>
  T decode_or_fail(std::string_view key, const nlohmann::json& value) {
    std::string reason;
    auto decoded = detail::decode<T>(value, reason);
    if (!decoded) fail_arg(key, reason);
    return std::move(*decoded);
  }

  std::shared_ptr<App> app_;
  const Invocation& invocation_;
  std::shared_ptr<AppState> state_;
};

}  // namespace zuvo::commands
