#include "terminals/screen_reading.hpp"

#include <array>

#include "common/command_error.hpp"
#include "common/unicode_text.hpp"

namespace zuvo::terminals {

namespace {

constexpr char32_t kClaudeGlyph = U'\u276F';
constexpr char32_t kCodexGlyph = U'\u203A';
constexpr std::u32string_view kBusyPhrase = U"esc to interrupt";
constexpr std::array<std::u32string_view, 10> kDialogPhrases = {
    U"enter to confirm", U"esc to cancel", U"press enter to continue", U"do you want to", U"do you trust",
    U"would you like to", U"(y/n)", U"[y/n]", U"allow command", U"approve"};

bool starts_with_glyph(const std::string& row, char32_t glyph) {
  auto text = to_u32(row);
  auto rest = trim_start(text);
  return !rest.empty() && rest.front() == glyph;
}

bool blank(std::u32string_view text) { return trim(text).empty(); }

// One or more ASCII digits followed by `after`.
bool numbered(std::u32string_view text, std::u32string_view after) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= U'0' && text[digits] <= U'9') ++digits;
  return digits > 0 && text.substr(digits).starts_with(after);
}

std::string quoted(std::u32string_view text) { return "\"" + to_utf8(text) + "\""; }

PromptMatch claude_prompt(const std::vector<std::string>& rows) {
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (!starts_with_glyph(rows[i], kClaudeGlyph)) continue;
    if (i == 0 || !screen_row_is_rule(rows[i - 1])) return {PromptMatch::Kind::SelectedOption, i, 0};
    std::size_t end = i + 1;
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (screen_row_is_rule(rows[j])) {
        end = j;
        break;
      }
    }
    return {PromptMatch::Kind::Prompt, i, end};
  }
  return {PromptMatch::Kind::NotFound, 0, 0};
}

PromptMatch codex_prompt(const std::vector<std::string>& rows) {
  std::size_t k = rows.size();
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (starts_with_glyph(rows[i], kCodexGlyph)) {
      k = i;
      break;
    }
  }
  if (k == rows.size()) return {PromptMatch::Kind::NotFound, 0, 0};
  auto row = to_u32(rows[k]);
  auto from_glyph = trim_start(row);
  auto after_glyph = trim_start(from_glyph.substr(1));
  if (numbered(after_glyph, U".")) {
    std::size_t first = k >= 6 ? k - 6 : 0;
    std::size_t last = std::min(rows.size() - 1, k + 6);
    for (std::size_t i = first; i <= last; ++i) {
      if (i != k && numbered(trim_start(to_u32(rows[i])), U". ")) return {PromptMatch::Kind::SelectedOption, k, 0};
    }
  }
  auto whole = trim(row);
  if (!(whole == U"\u203A" || whole.starts_with(U"\u203A "))) return {PromptMatch::Kind::NotFound, 0, 0};
  std::size_t end = rows.size();
  for (std::size_t i = k + 1; i < rows.size(); ++i) {
    auto text = to_u32(rows[i]);
    if (blank(text) || screen_row_is_rule(rows[i]) || !text.starts_with(U' ')) {
      end = i;
      break;
    }
  }
  std::size_t below = 0;
  for (std::size_t i = end; i < rows.size(); ++i) {
    if (!blank(to_u32(rows[i])) && !screen_row_is_rule(rows[i])) ++below;
  }
  if (below > 4) return {PromptMatch::Kind::NotFound, 0, 0};
  return {PromptMatch::Kind::Prompt, k, end};
}

std::string busy_reason() { return "working: " + quoted(kBusyPhrase) + " on screen"; }

}  // namespace

nlohmann::json to_json(const ScreenState& state) {
  static constexpr std::array<std::string_view, 5> kNames = {"prompt", "draft", "dialog", "busy", "unknown"};
  return {{"state", kNames[static_cast<std::size_t>(state.kind)]}, {"reason", state.reason}};
}

ScreenSnapshot screen_snapshot(const ScreenModel& screen) {
  ScreenSnapshot snapshot;
  for (int r = 0; r < screen.rows(); ++r) {
    std::u32string row, plain;
    for (int c = 0; c < screen.cols(); ++c) {
      auto cell = screen.cell(r, c);
      if (cell.width == 0) continue;
      if (cell.text.empty()) {
        row.push_back(U' ');
        plain.push_back(U' ');
        continue;
      }
      row.append(cell.text);
      if (cell.italic) plain.append(cell.text.size(), U' ');
      else plain.append(cell.text);
    }
    snapshot.rows.push_back(to_utf8(trim_end(row)));
    snapshot.plain_rows.push_back(to_utf8(trim_end(plain)));
  }
  if (auto cursor = screen.cursor()) {
    snapshot.cursor = std::pair{static_cast<std::size_t>(cursor->first), static_cast<std::size_t>(cursor->second)};
  }
  return snapshot;
}

bool screen_row_is_rule(std::string_view row) {
  auto text = to_u32(row);
  auto trimmed = trim(text);
  if (trimmed.size() < 20) return false;
  for (char32_t c : trimmed) {
    if (c != U'\u2500' && c != U'\u2501') return false;
  }
  return true;
}

PromptMatch screen_prompt_find(std::string_view engine, const std::vector<std::string>& rows) {
  if (engine == "claude") return claude_prompt(rows);
  if (engine == "codex") return codex_prompt(rows);
  return {PromptMatch::Kind::NoSignatures, 0, 0};
}

std::string screen_input_text(const ScreenSnapshot& snapshot, std::size_t row, std::size_t end) {
  std::size_t skip = 1;
  if (row < snapshot.rows.size()) {
    auto text = to_u32(snapshot.rows[row]);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!is_white_space(text[i])) {
        skip = i + 1;
        break;
      }
    }
  }
  std::u32string joined;
  auto row_text = [&](std::size_t i, std::size_t drop) {
    if (i >= snapshot.plain_rows.size()) return std::u32string();
    auto plain = to_u32(snapshot.plain_rows[i]);
    std::u32string_view view = plain;
    view = drop < view.size() ? view.substr(drop) : std::u32string_view();
    return std::u32string(trim(view));
  };
  joined = row_text(row, skip);
  for (std::size_t i = row + 1; i < end; ++i) {
    joined.push_back(U'\n');
    joined.append(row_text(i, 0));
  }
  return to_utf8(trim(joined));
}

std::string screen_input_line(std::string_view engine, const ScreenSnapshot& snapshot, std::size_t row,
                              std::size_t end) {
  auto text = screen_input_text(snapshot, row, end);
  if (end != row + 1 || text.empty()) return text;
  std::size_t column = 2;
  if (row < snapshot.rows.size()) {
    auto line = to_u32(snapshot.rows[row]);
    if (!blank(line)) column = 2 + (line.size() - trim_start(line).size());
  }
  bool untouched = snapshot.cursor && *snapshot.cursor == std::pair{row, column};
  if (untouched && engine == "claude" && text.size() >= 5 && text.starts_with("Try \"")) return {};
  return text;
}

std::string screen_excerpt(std::string_view text) {
  auto collapsed = collapse_white_space(to_u32(text));
  if (collapsed.size() <= 40) return to_utf8(collapsed);
  return to_utf8(std::u32string_view(collapsed).substr(0, 40)) + "\u2026";
}

ScreenState screen_state(std::string_view engine, const ScreenSnapshot& snapshot) {
  auto match = screen_prompt_find(engine, snapshot.rows);
  if (match.kind == PromptMatch::Kind::NoSignatures) {
    return {ScreenKind::Unknown, "no screen signatures for this engine"};
  }
  std::vector<std::u32string> lowered;
  lowered.reserve(snapshot.rows.size());
  for (const auto& row : snapshot.rows) lowered.push_back(to_lower(to_u32(row)));
  bool busy = false;
  for (const auto& row : lowered) busy = busy || row.find(kBusyPhrase) != std::u32string::npos;

  switch (match.kind) {
    case PromptMatch::Kind::Prompt: {
      if (busy) return {ScreenKind::Busy, busy_reason()};
      auto text = screen_input_line(engine, snapshot, match.row, match.end);
      if (!text.empty()) {
        return {ScreenKind::Draft, "the input line already holds \"" + screen_excerpt(text) + "\""};
      }
      return {ScreenKind::Prompt, "input prompt on screen"};
    }
    case PromptMatch::Kind::SelectedOption: {
      auto row = trimmed_text(snapshot.rows[match.row]);
      return {ScreenKind::Dialog, "dialog: \"" + screen_excerpt(row) + "\" is selected"};
    }
    default: break;
  }
  for (auto phrase : kDialogPhrases) {
    for (const auto& row : lowered) {
      if (row.find(phrase) != std::u32string::npos) return {ScreenKind::Dialog, "dialog: " + quoted(phrase) + " on screen"};
    }
  }
  if (busy) return {ScreenKind::Busy, busy_reason()};
  return {ScreenKind::Unknown, "input prompt not recognised"};
}

TerminalInfo terminal_info_with_state(TerminalSession& session) {
  TerminalInfo info = session.info_copy();
  if (!info.hook || !info.running) return info;
  auto& hook = *info.hook;
  // Only typing after the agent's last hook call can make the state stale; the front end lists
  // every second, so the screen is not copied otherwise.
  if (!info.last_input_ms || *info.last_input_ms <= hook.at_ms) return info;
  if (hook.state != HookStateKind::Asking && hook.state != HookStateKind::Working) return info;
  ScreenSnapshot snapshot;
  {
    std::lock_guard lock(session.screen_lock);
    snapshot = screen_snapshot(session.screen);
  }
  auto state = screen_state(info.agent_id ? *info.agent_id : "shell", snapshot);
  std::uint64_t input = *info.last_input_ms;
  if (hook.state == HookStateKind::Asking && state.kind != ScreenKind::Dialog && state.kind != ScreenKind::Unknown) {
    hook.state = HookStateKind::Working;
    hook.since_ms = input;
    hook.doing.reset();
  }
  if (hook.state == HookStateKind::Working && state.kind == ScreenKind::Prompt) {
    std::uint64_t t = info.last_own_output_ms ? std::max(input, *info.last_own_output_ms) : input;
    auto now = static_cast<std::uint64_t>(now_ms());
    if ((now > t ? now - t : 0) >= 4000) {
      hook.state = HookStateKind::Ready;
      hook.since_ms = t;
      hook.doing.reset();
      hook.subagents = 0;
    }
  }
  return info;
}

}  // namespace zuvo::terminals
