// Reading an agent's state from what its terminal screen shows: the input prompt, a draft in the
// input line, a dialog, a busy line, or nothing recognisable.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "terminals/screen_model.hpp"
#include "terminals/session.hpp"

namespace zuvo::terminals {

struct ScreenSnapshot {
  std::vector<std::string> rows;
  std::vector<std::string> plain_rows;  // italic (faint on the program's side) cells blanked
  std::optional<std::pair<std::size_t, std::size_t>> cursor;
};

struct PromptMatch {
  enum class Kind { Prompt, SelectedOption, NotFound, NoSignatures };
  Kind kind = Kind::NotFound;
  std::size_t row = 0;
  std::size_t end = 0;  // Prompt only: one past the input area
};

enum class ScreenKind { Prompt, Draft, Dialog, Busy, Unknown };

struct ScreenState {
  ScreenKind kind = ScreenKind::Unknown;
  std::string reason;
};

nlohmann::json to_json(const ScreenState& state);

ScreenSnapshot screen_snapshot(const ScreenModel& screen);
bool screen_row_is_rule(std::string_view row);
PromptMatch screen_prompt_find(std::string_view engine, const std::vector<std::string>& rows);
std::string screen_input_text(const ScreenSnapshot& snapshot, std::size_t row, std::size_t end);
std::string screen_input_line(std::string_view engine, const ScreenSnapshot& snapshot, std::size_t row,
                              std::size_t end);
std::string screen_excerpt(std::string_view text);
ScreenState screen_state(std::string_view engine, const ScreenSnapshot& snapshot);

// A copy of the session's record whose hook state is corrected from the screen when the user has
// typed since the agent's last hook call. The stored state is never changed.
TerminalInfo terminal_info_with_state(TerminalSession& session);

}  // namespace zuvo::terminals
