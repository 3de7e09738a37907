// The one compiled expression of a search and of a replace, on RE2, with the finishing touches
// RE2 lacks: Unicode \w, \d and \s, "(?<name>" groups, and whole-word matching of literal text by
// Unicode word boundaries. With a regular expression, whole-word wraps it in "\b(?:...)\b", and
// RE2's \b is an ASCII boundary, so there a word ends at the first non-ASCII letter.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

#include "common/command_error.hpp"
#include "search/query.hpp"

namespace zuvo::search {

// The compiled program may take at most this much memory.
inline constexpr std::size_t kCompiledSizeLimit = 10 * 1024 * 1024;

struct MatchSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

class Matcher {
 public:
  // The leftmost match at or after `from`, with `groups` (group 0 the whole match) filled when
  // given; false when there is none.
  bool find(std::string_view text, std::size_t from, std::span<re2::StringPiece> groups) const;
  bool find(std::string_view text, std::size_t from, MatchSpan& match) const;

  // Every successive non-overlapping non-empty match of one line, left to right; `visit` gets the
  // groups and answers false to stop.
  template <typename Visit>
  void for_each_match(std::string_view line, std::span<re2::StringPiece> groups, Visit&& visit) const {
    std::size_t from = 0;
    while (from <= line.size() && find(line, from, groups)) {
      auto start = static_cast<std::size_t>(groups[0].data() - line.data());
      auto end = start + groups[0].size();
      if (end == start) {
        if (start >= line.size()) break;
        from = start + char_length(line, start);
        continue;
      }
      if (!visit(start, end)) break;
      from = end;
    }
  }

  int group_count() const { return regex_->NumberOfCapturingGroups(); }
  const RE2& regex() const { return *regex_; }
  // Whether a match in the whole text of a file marks every line that matches on its own: not for
  // \A, \z or a switched-off multi-line mode, nor for "$" where lines end in CR LF.
  bool buffer_search_safe(bool text_has_cr) const { return !line_only_ && !(has_dollar_ && text_has_cr); }
  // The words of an expression that is only case-sensitive literal words joined by "|" (every
  // match is one of them, byte for byte); empty for any other expression.
  const std::vector<std::string>& literal_words() const { return literal_words_; }

  static std::size_t char_length(std::string_view text, std::size_t at);

 private:
  friend Result<Matcher> search_matcher(const SearchQuery& query);

  std::shared_ptr<const RE2> regex_;
  bool word_check_ = false;  // literal whole-word: boundaries checked here
  bool line_only_ = false;
  bool has_dollar_ = false;
  std::vector<std::string> literal_words_;
};

// InvalidInput "search pattern is empty" or "invalid regular expression: <RE2's reason>".
Result<Matcher> search_matcher(const SearchQuery& query);

// Letters (the Alphabetic property), marks, decimal digits, connector punctuation, joiners.
bool is_word_char(char32_t c);

}  // namespace zuvo::search
