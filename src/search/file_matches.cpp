/*
 * Finds the matches in one file's text and gives each a line number, a UTF-16 column and a cut of
 * its line. search_file_matches walks the text by lines; where the matcher allows it,
 * CandidateFinder first jumps to the next place that may match. A candidate only picks the line:
 * match_line then searches that line on its own, and the reported positions come from there.
 */
#include "search/file_matches.hpp"

#include <string.h>

#include <algorithm>
#include <limits>

namespace zuvo::search {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Matches of one line's body, appended to `out` until it holds `room`.
void match_line(const Matcher& matcher, std::string_view body, std::uint32_t line_number, std::size_t room,
                std::vector<SearchMatch>& out) {
  re2::StringPiece whole;
  std::size_t counted_to = 0, units = 0;  // UTF-16 units of body[0, counted_to)
  matcher.for_each_match(body, std::span(&whole, 1), [&](std::size_t start, std::size_t end) {
    if (out.size() >= room) return false;
    // Matches arrive left to right, so only the stretch since the last one is counted. For "é" in
    // "é=é" the second match starts at byte 3, the two characters before it add 2 units, and the
    // column is 3.
    units += utf16_length(body.substr(counted_to, start - counted_to));
    counted_to = start;
    // The window is measured in bytes and then widened to whole characters: a match at byte 100
    // starts its preview at 40, or a little earlier if 40 falls inside a character.
    std::size_t from = start > kPreviewBefore ? start - kPreviewBefore : 0;
    while (from > 0 && continuation(body[from])) --from;
    std::size_t to = std::min(body.size(), end + kPreviewAfter);
    while (to < body.size() && continuation(body[to])) ++to;
    // Trailing CRs leave the preview only; its start stays put, so preview_start still fits.
    std::string_view preview = body.substr(from, to - from);
    while (!preview.empty() && preview.back() == '\r') preview.remove_suffix(1);
    out.push_back({line_number, static_cast<std::uint32_t>(units + 1),
                   static_cast<std::uint32_t>(utf16_length(body.substr(start, end - start))), std::string(preview),
                   static_cast<std::uint32_t>(utf16_length(body.substr(from, start - from)))});
    return out.size() < room;
  });
}

// The next place in a text where a match may start. For an alternation of literal words, each
// word's next occurrence is found with memmem and kept until the search passes it, so the text is
// read once per word rather than once per candidate; otherwise the expression itself searches.
class CandidateFinder {
 public:
  CandidateFinder(const Matcher& matcher, std::string_view text)
      : matcher_(matcher), text_(text), next_(matcher.literal_words().size(), kUnknown) {}

  // Calls must come with a `from` that never goes back, since kept positions behind it are lost.
  // For "foo|bar" in "bar\nfoo" the first call keeps 4 and 0; from 4 on, the 4 is reused and only
  // "bar" is searched again.
  bool find(std::size_t from, MatchSpan& match) {
    const auto& words = matcher_.literal_words();
    if (words.empty()) return matcher_.find(text_, from, match);
    std::size_t best = kNone, best_word = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (next_[i] == kUnknown || (next_[i] != kNone && next_[i] < from)) next_[i] = occurrence(words[i], from);
      // On a tie the earlier word wins, so the end may belong to the shorter of two words; the
      // line search below uses only the start.
      if (next_[i] < best) {
        best = next_[i];
        best_word = i;
      }
    }
    if (best == kNone) return false;
    match = {best, best + words[best_word].size()};
    return true;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  // The two highest values cannot be offsets into a text, so they serve as marks. kNone is final
  // for a word, while kUnknown asks for a search.
  static constexpr std::size_t kUnknown = kNone - 1;

  std::size_t occurrence(const std::string& word, std::size_t from) const {
    if (from >= text_.size()) return kNone;
    const void* found = ::memmem(text_.data() + from, text_.size() - from, word.data(), word.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : kNone;
  }

  const Matcher& matcher_;
  std::string_view text_;
  std::vector<std::size_t> next_;
};

}  // namespace

// Counts each byte that starts a character, so "a" and one four-byte character give 1 + 2 = 3.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;  // four-byte characters take a surrogate pair
  }
  return units;
}

void to_json(nlohmann::ordered_json& out, const SearchMatch& match) {
  out = nlohmann::ordered_json::object();
  out["line"] = match.line;
  out["column"] = match.column;
  out["length"] = match.length;
  out["preview"] = match.preview;
  out["previewStart"] = match.preview_start;
}

std::vector<SearchMatch> search_file_matches(const Matcher& matcher, std::string_view text, std::size_t room) {
  std::vector<SearchMatch> out;
  if (room == 0) return out;
  // The whole text is searched for candidate lines, and only those are matched line by line.
  const bool by_candidates = matcher.buffer_search_safe(text.find('\r') != std::string_view::npos);
  CandidateFinder candidates(matcher, text);
  std::size_t pos = 0;
  std::uint32_t line = 1;
  while (pos < text.size() && out.size() < room) {
    if (by_candidates) {
      MatchSpan candidate;
      if (!candidates.find(pos, candidate)) break;
      // The search for the line break begins one byte before the candidate, so a candidate that is
      // itself a "\n" belongs to the line it ends. In "ab\ncd" a candidate at 4 finds the break at
      // 2, and the line starts at 3.
      std::size_t line_start = candidate.start == 0 ? 0 : text.rfind('\n', candidate.start - 1);
      line_start = line_start == std::string_view::npos ? 0 : line_start + (candidate.start == 0 ? 0 : 1);
      if (line_start > pos) {
        line += static_cast<std::uint32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                                      text.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
        pos = line_start;
      }
    }
    std::size_t line_end = text.find('\n', pos);
    std::size_t body_end = line_end;
    if (line_end == std::string_view::npos) {
      line_end = body_end = text.size();
    } else if (body_end > pos && text[body_end - 1] == '\r') {
      --body_end;
    }
    match_line(matcher, text.substr(pos, body_end - pos), line, room, out);
    // The walk moves on even if the line gave no match on its own, so a candidate cannot be found
    // twice. After a last line without "\n" this is one past the size, which ends the loop.
    pos = line_end + 1;
    ++line;
  }
  return out;
}

}  // namespace zuvo::search
