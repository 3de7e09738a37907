// Typing a message into an agent as a paste and pressing Enter only once its input line shows it
// (or has already taken it); every stop on the way is an outcome that says how far it got.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "terminals/registry.hpp"

namespace zuvo::terminals {

struct PasteOutcome {
  enum class Kind { NotTyped, Typed, Submitted };
  Kind kind = Kind::NotTyped;
  std::string text;  // why, for NotTyped and Typed
};

// Whether bracketed paste is on, or the refusal text.
std::variant<bool, std::string> check_bracketed_paste(TerminalRegistry& registry, std::uint32_t id,
                                                      std::string_view message);
// Blocks for up to about three seconds.
PasteOutcome agent_paste_submit(TerminalRegistry& registry, std::uint32_t id, const std::optional<std::string>& engine,
                                std::string_view message);
// Whether an input line shows the message (white space ignored; collapsed paste markers count
// their lines).
bool paste_visible(std::string_view line, std::string_view message);

}  // namespace zuvo::terminals
