/*
 * Sends a message to a session and then watches its screen to decide whether Enter may follow.
 * agent_paste_submit first asks check_bracketed_paste for the mode, writes the text once, then
 * polls snapshots until paste_visible accepts the input line, the line is empty after a while, a
 * dialog or busy screen persists, or time runs out. Enter is a separate write, so a stop before it
 * is reported as Typed. Without an engine name the screen is not read and a fixed wait replaces
 * the polling.
 */
#include "terminals/agent_paste.hpp"

#include <chrono>
#include <thread>

#include "common/unicode_text.hpp"
#include "terminals/screen_reading.hpp"
#include "terminals/terminal_ops.hpp"

namespace zuvo::terminals {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(25);
constexpr auto kEnterWithoutEngine = std::chrono::milliseconds(150);
constexpr auto kSteadyDialog = std::chrono::milliseconds(150);
// Counted from the end of the write; an input line that is empty sooner may just not have drawn
// the paste yet.
constexpr auto kTakenAfter = std::chrono::milliseconds(500);
constexpr auto kGiveUp = std::chrono::seconds(3);

PasteOutcome press_enter(TerminalRegistry& registry, std::uint32_t id) {
  if (auto sent = terminal_write_bytes(registry, id, "\r"); !sent) {
    return {PasteOutcome::Kind::Typed, "the text was pasted but Enter could not be sent (" + sent.error().message() + ")"};
  }
  return {PasteOutcome::Kind::Submitted, {}};
}

bool contains(std::u32string_view haystack, std::u32string_view needle) {
  return haystack.find(needle) != std::u32string_view::npos;
}

std::size_t common_prefix(std::u32string_view a, std::u32string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

std::size_t common_suffix(std::u32string_view a, std::u32string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

// The line under the selection cursor of a menu, read like an input area.
std::size_t option_end(const ScreenSnapshot& snapshot, std::size_t row) {
  // Indented rows continue the option: from row 5, with 6 and 7 indented and 8 blank, the
  // exclusive end is 8.
  for (std::size_t i = row + 1; i < snapshot.rows.size(); ++i) {
    const auto& text = snapshot.rows[i];
    if (is_blank(text) || screen_row_is_rule(text) || !text.starts_with(' ')) return i;
  }
  return snapshot.rows.size();
}

// The message as the body of a bracketed paste. A paste marker inside it would end the paste early
// and the rest would arrive as typed keys (a carriage return in it would submit), so none is kept;
// removing one may join the bytes around it into another, hence the step back.
std::string paste_body(std::string_view message) {
  std::string body(message);
  constexpr std::string_view kMarkers[] = {"\x1b[200~", "\x1b[201~"};
  for (std::size_t at = 0; at < body.size();) {
    bool removed = false;
    for (auto marker : kMarkers) {
      if (std::string_view(body).substr(at).starts_with(marker)) {
        body.erase(at, marker.size());
        // A new marker can begin at most five bytes before the cut, so stepping back a marker's
        // six covers it. ESC[20 + ESC[200~ + 0~ loses its middle at 4, leaving ESC[200~, which is
        // found again from 0.
        at = at >= marker.size() ? at - marker.size() : 0;
        removed = true;
        break;
      }
    }
    if (!removed) ++at;
  }
  return body;
}

}  // namespace

bool paste_visible(std::string_view line, std::string_view message) {
  auto lower = to_lower(to_u32(line));
  if (auto marker = lower.find(U"[pasted"); marker != std::u32string::npos) {
    auto plus = lower.find(U'+', marker);
    // A collapsed marker without a readable line count gives nothing to compare and is taken as
    // the message.
    if (plus == std::u32string::npos) return true;
    std::size_t digits_end = plus + 1;
    while (digits_end < lower.size() && lower[digits_end] >= U'0' && lower[digits_end] <= U'9') ++digits_end;
    if (digits_end == plus + 1 || !std::u32string_view(lower).substr(digits_end).starts_with(U" line")) return true;
    std::uint64_t lines = 0;
    for (std::size_t i = plus + 1; i < digits_end; ++i) {
      if (lines > (UINT64_MAX - 9) / 10) return true;  // does not fit a machine word
      lines = lines * 10 + (lower[i] - U'0');
    }
    // Line feeds are counted, not lines: a three-line message with two feeds matches "+2 lines".
    return static_cast<std::uint64_t>(std::count(message.begin(), message.end(), '\n')) == lines;
  }
  auto a = non_space_chars(to_u32(line));
  auto b = non_space_chars(to_u32(message));
  if (a.empty()) return false;
  // Containment needs 8 characters, or the whole message if shorter: a lone "h" proves nothing for
  // a long message, yet "ok" matches "ok".
  if (a.size() >= std::min<std::size_t>(b.size(), 8)) {
    if ((b.size() >= a.size() && contains(b, a)) || (a.size() >= b.size() && contains(a, b))) return true;
  }
  // Covers a line that mixes part of the message with other text: its first 40 characters followed
  // by a hint pass with a common prefix of 40 against the 16 needed.
  std::size_t need = std::min<std::size_t>(b.size(), 16);
  return common_prefix(a, b) >= need || common_suffix(a, b) >= need;
}

std::variant<bool, std::string> check_bracketed_paste(TerminalRegistry& registry, std::uint32_t id,
                                                      std::string_view message) {
  auto session = terminal_get(registry, id);
  if (!session) return session.error().message();
  bool on;
  {
    std::lock_guard lock((*session)->screen_lock);
    on = (*session)->screen.modes().bracketed_paste;
  }
  // A carriage return submits a line just as a line feed does.
  if (message.find_first_of("\n\r") != std::string_view::npos && !on) {
    return std::string("the agent has not enabled bracketed paste, so a multi-line message would be submitted line by line");
  }
  return on;
}

PasteOutcome agent_paste_submit(TerminalRegistry& registry, std::uint32_t id, const std::optional<std::string>& engine,
                                std::string_view message) {
  auto check = check_bracketed_paste(registry, id, message);
  // Nothing has been written yet, so a refusal is the one outcome that is NotTyped.
  if (auto* refusal = std::get_if<std::string>(&check)) return {PasteOutcome::Kind::NotTyped, *refusal};
  // What the input line should show is what was typed.
  std::string typed = std::get<bool>(check) ? paste_body(message) : std::string(message);
  // Without the mode the text goes out raw; the check has refused line breaks in that case, so it
  // holds none.
  std::string payload = std::get<bool>(check) ? "\x1b[200~" + typed + "\x1b[201~" : typed;
  if (auto wrote = terminal_write_bytes(registry, id, payload); !wrote) {
    return {PasteOutcome::Kind::Typed,
            "typing the message failed (" + wrote.error().message() + "); part of it may be in the agent's input line"};
  }
  if (!engine) {
    std::this_thread::sleep_for(kEnterWithoutEngine);
    return press_enter(registry, id);
  }
  auto start = Clock::now();
  std::optional<Clock::time_point> unsettled_since;
  for (;;) {
    std::this_thread::sleep_for(kPoll);
    auto snapshot = terminal_screen_lines(registry, id);
    if (!snapshot) {
      return {PasteOutcome::Kind::Typed, "the text was pasted but the session could not be read: " + snapshot.error().message()};
    }
    auto match = screen_prompt_find(*engine, snapshot->rows);
    std::optional<std::string> line;
    if (match.kind == PromptMatch::Kind::Prompt) {
      line = screen_input_line(*engine, *snapshot, match.row, match.end);
    } else if (match.kind == PromptMatch::Kind::SelectedOption) {
      line = screen_input_text(*snapshot, match.row, option_end(*snapshot, match.row));
    }
    // Comes before the state test, so a menu entry showing the paste gets its Enter even if the
    // screen counts as a dialog.
    if (line && paste_visible(*line, typed)) return press_enter(registry, id);

    auto state = screen_state(*engine, *snapshot);
    auto now = Clock::now();
    if (state.kind == ScreenKind::Dialog || state.kind == ScreenKind::Busy) {
      // The clock starts at the first such snapshot; one passing frame does not end the attempt.
      if (!unsettled_since) unsettled_since = now;
      if (now - *unsettled_since >= kSteadyDialog) {
        return {PasteOutcome::Kind::Typed,
                "the screen changed while typing (" + state.reason + "); the text was pasted but Enter was not pressed"};
      }
      // Skips the reset at the loop's end, which would restart the steady time at each poll.
      continue;
    }
    std::string shown;
    bool prompt = match.kind == PromptMatch::Kind::Prompt;
    if (prompt) {
      shown = screen_input_line(*engine, *snapshot, match.row, match.end);
      // An empty input line a while after the paste: the agent has taken the text.
      if (shown.empty() && now - start >= kTakenAfter) return press_enter(registry, id);
    }
    if (now - start >= kGiveUp) {
      if (!prompt || shown.empty()) {
        return {PasteOutcome::Kind::Typed, "the pasted text did not appear in the agent's input line; Enter was not pressed"};
      }
      auto excerpt = collapse_white_space(to_u32(shown));
      if (excerpt.size() > 40) excerpt.resize(40);
      return {PasteOutcome::Kind::Typed,
              "the input line shows \"" + to_utf8(excerpt) + "\" instead of the message; Enter was not pressed"};
    }
    // A calm snapshot restarts the count, so the 150 ms must be unbroken.
    unsettled_since.reset();
  }
}

}  // namespace zuvo::terminals
