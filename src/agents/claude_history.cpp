/*
 * Rebuilds the visible conversation from Claude Code's JSONL file. `transcript_read_claude` finds
 * the file, and `read_jsonl_tail` hands over its raw lines, taken here as newest first. Each is
 * parsed, then filtered and rewritten by `shown_line`, whose added `timestampMs` the `before_ms`
 * test relies on. Kept lines go to the front of a deque, so the result reads oldest first.
 */
#include "agents/claude_history.hpp"

#include <charconv>
#include <deque>

#include "agents/claude_conversation.hpp"
#include "agents/conversation_id.hpp"
#include "agents/jsonl_tail.hpp"
#include "agents/transcript.hpp"
#include "common/json_depth.hpp"
#include "common/text.hpp"

namespace zuvo::agents {

namespace {

using nlohmann::json;

// Returns a view into `text`: empty without the opening tag, and everything after it when the
// closing tag is missing.
std::string_view tag_body(std::string_view text, std::string_view open, std::string_view close) {
  auto start = text.find(open);
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start + open.size());
  return text.substr(0, text.find(close));
}

// `from_chars` accepts a minus but no plus, so a plus is removed first. The whole text must be a
// number: "1a" gives none.
std::optional<std::int64_t> signed_field(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years are counted from March, so the leap day falls at a year's end, and January and February
  // belong to the year before. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080;
  // 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years, which keeps `yoe` within 0
  // to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool is_true(const json& line, const char* key) {
  auto found = line.find(key);
  return found != line.end() && found->is_boolean() && found->get<bool>();
}

// The pointer leads into `line` itself and holds only while that value is left in place.
const std::string* history_text_of(const json& line, const char* key) {
  auto found = line.find(key);
  return found != line.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// The line as the chat view shows it, or none when it is not part of the conversation.
std::optional<json> shown_line(json line) {
  // `line.value` with a pointer throws on anything but an object, so other JSON values must leave
  // here.
  if (!line.is_object()) return std::nullopt;
  const auto* type = history_text_of(line, "type");
  if (!type) return std::nullopt;
  if (is_true(line, "isSidechain") || is_true(line, "isMeta") || is_true(line, "isCompactSummary")) return std::nullopt;
  if (*type == "user") {
    // `value` returns a copy, so `text` stays valid while the line's own content is replaced
    // below. A missing path gives null, and content that is not a string stays as it is.
    auto content = line.value(json::json_pointer("/message/content"), json());
    if (content.is_string()) {
      std::string_view text = content.get_ref<const std::string&>();
      auto start = text.find_first_not_of(" \t\r\n\v\f");
      // The name tag may follow another command tag, so only the "<command-" prefix must come
      // first.
      if (start != std::string_view::npos && text.substr(start).starts_with("<command-") &&
          text.find("<command-name>") != std::string_view::npos) {
        line["message"]["content"] = claude_command_text(text);
      }
    }
    if (auto result = line.find("toolUseResult"); result != line.end()) {
      // The value is moved out before the erase, which destroys the element `result` refers to.
      json value = std::move(*result);
      line.erase("toolUseResult");
      line["tool_use_result"] = std::move(value);
    }
  } else if (*type == "system") {
    const auto* subtype = history_text_of(line, "subtype");
    const auto* content = history_text_of(line, "content");
    // Of the system lines, only compaction boundaries and local commands with an output tag are
    // shown.
    bool kept = subtype && (*subtype == "compact_boundary" ||
                            (*subtype == "local_command" && content &&
                             (content->find("<local-command-stdout>") != std::string::npos ||
                              content->find("<local-command-stderr>") != std::string::npos)));
    if (!kept) return std::nullopt;
  } else if (*type != "assistant") {
    return std::nullopt;
  }
  // A timestamp that cannot be read leaves the line in place, just without `timestampMs`.
  if (const auto* stamp = history_text_of(line, "timestamp")) {
    if (auto ms = claude_timestamp_ms(*stamp)) line["timestampMs"] = *ms;
  }
  return line;
}

}  // namespace

std::string claude_command_text(std::string_view text) {
  std::string name(trim_ascii_space(tag_body(text, "<command-name>", "</command-name>")));
  // Arguments are joined by one space: the name "/review" with the arguments " src " gives
  // "/review src", and empty arguments give the name alone.
  auto args = trim_ascii_space(tag_body(text, "<command-args>", "</command-args>"));
  if (!args.empty()) name += " " + std::string(args);
  return name;
}

std::optional<std::uint64_t> claude_timestamp_ms(std::string_view text) {
  // Twenty characters are 19 for date and time and at least one for the zone, so `text[19]` below
  // exists.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  std::int64_t fields[6];
  const std::pair<std::size_t, std::size_t> spans[6] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
  for (int i = 0; i < 6; ++i) {
    auto value = signed_field(text.substr(spans[i].first, spans[i].second));
    if (!value) return std::nullopt;
    fields[i] = *value;
  }
  std::size_t pos = 19;
  std::int64_t millis = 0;
  if (text[pos] == '.') {
    std::size_t digits = ++pos;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    std::string fraction(text.substr(pos, digits - pos));
    // Padded or cut to three digits: ".5" becomes "500", ".123456" becomes "123", and a dot
    // without digits "000".
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
    millis = std::stoll(fraction.substr(0, 3));
    pos = digits;
  }
  auto zone = text.substr(pos);
  // Other offsets are refused rather than converted.
  if (zone != "Z" && zone != "+00:00") return std::nullopt;
  const auto [year, month, day, hour, minute, second] = fields;
  std::int64_t ms = ((days_from_civil(year, month, day) * 24 + hour) * 60 + minute) * 60 * 1000 + second * 1000 + millis;
  // A time before 1970 has no place in the unsigned result.
  if (ms < 0) return std::nullopt;
  return static_cast<std::uint64_t>(ms);
}

Result<std::vector<json>> transcript_read_claude(const std::filesystem::path& config, const std::filesystem::path& cwd,
                                                 std::string_view conversation_id,
                                                 std::optional<std::uint64_t> before_ms) {
  // A malformed id gives an empty history, as a missing file does; an error is returned only when
  // reading fails.
  if (!is_conversation_id(conversation_id)) return std::vector<json>{};
  const auto file_name = std::string(conversation_id) + ".jsonl";
  std::optional<std::filesystem::path> file;
  for (const auto& folder : claude_project_folders(config, cwd)) {
    std::error_code error;
    // The first folder that holds the file wins, and the working folder's own comes first in the
    // list.
    if (std::filesystem::is_regular_file(folder / file_name, error)) {
      file = folder / file_name;
      break;
    }
  }
  if (!file) return std::vector<json>{};
  std::deque<json> kept;
  auto read = read_jsonl_tail(*file, [&](std::string_view raw) {
    auto parsed = json_parse_bounded(trim_ascii_space(raw));
    // True means go on to the next line, so a line that does not parse is skipped without ending
    // the read.
    if (!parsed) return true;
    auto line = shown_line(std::move(*parsed));
    if (!line) return true;
    if (before_ms) {
      auto stamp = line->find("timestampMs");
      // A line may bring its own `timestampMs`, so its type and sign are tested first: a negative
      // number read as unsigned would become huge and look too late. A line stamped exactly
      // `before_ms` is dropped; one without a usable stamp is kept.
      if (stamp != line->end() && stamp->is_number_integer() &&
          (stamp->is_number_unsigned() || stamp->get<std::int64_t>() >= 0) && stamp->get<std::uint64_t>() >= *before_ms) {
        return true;
      }
    }
    kept.push_front(std::move(*line));
    // False ends the read once the limit is reached. Only kept lines count, so skipped ones do not
    // shorten the history.
    return kept.size() < kHistoryLimit;
  });
  if (!read) return fail(read.error());
  return std::vector<json>(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
}

}  // namespace zuvo::agents
