#include "dictation/word_matcher.hpp"

#include <re2/re2.h>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::dictation {

namespace {

// Letters, marks, decimal digits, connector punctuation and the two joiners, as is_word_char.
constexpr std::string_view kWordClass = R"([\pL\pM\p{Nd}\p{Pc}\x{200C}\x{200D}])";
constexpr std::string_view kNonWordClass = R"([^\pL\pM\p{Nd}\p{Pc}\x{200C}\x{200D}])";

bool ends_with_word(std::string_view form) {
  auto chars = code_points(form);
  return !chars.empty() && is_word_char(chars.back());
}

// What must follow a form: a non-word character or the end after a word character, a word
// character after any other.
std::string edge_after(bool form_ends_in_word) {
  return form_ends_in_word ? "(?:" + std::string(kNonWordClass) + "|$)" : std::string(kWordClass);
}

// The byte where the code point that ends just before byte `at` starts.
std::size_t char_start_before(std::string_view text, std::size_t at) {
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

// Forms in a row that need the same edge after them form a run: the run's alternation in one
// capture group, followed by that edge, which consumes the following character (RE2 has no
// look-ahead). So when a longer form fails its edge a later, shorter one still gets its turn at the
// same place, as backtracking \b does. One copy of the edge per run, not per form: the Unicode
// classes are large, and one per form made the pattern slow to build.
WordMatcher::WordMatcher(const std::vector<std::string>& forms) {
  std::string pattern;
  bool open_run = false;
  for (const std::string& form : forms) {
    if (form.empty()) continue;
    bool word_end = ends_with_word(form);
    if (open_run && word_end == run_ends_in_word_.back()) {
      pattern += '|';
    } else {
      if (open_run) pattern += ")" + edge_after(run_ends_in_word_.back());
      if (!pattern.empty()) pattern += '|';
      pattern += '(';
      run_ends_in_word_.push_back(word_end);
      open_run = true;
    }
    pattern += RE2::QuoteMeta(form);
  }
  if (!open_run) return;
  pattern += ")" + edge_after(run_ends_in_word_.back());
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  options.set_max_mem(std::int64_t{256} << 20);
  auto built = std::make_unique<RE2>(pattern, options);
  if (!built->ok()) return;
  pattern_ = std::move(built);
  prime(forms);
}

// RE2 builds its DFA states on first use and its reverse program (which finds where a match
// begins) at the first match: for a few hundred forms, milliseconds in the first text matched.
// Running every form through the matcher once pays most of that here, where the matcher is built;
// the states are shared by every thread that uses the matcher. States only a given text reaches
// are still built by that text.
void WordMatcher::prime(const std::vector<std::string>& forms) const {
  std::string text;
  for (const std::string& form : forms) {
    text += ' ';
    text += form;
  }
  text += ' ';
  for (std::size_t at = 0; auto match = find(text, at);) at = std::max(match->end, match->begin + 1);
}

WordMatcher::~WordMatcher() = default;
WordMatcher::WordMatcher(WordMatcher&&) noexcept = default;
WordMatcher& WordMatcher::operator=(WordMatcher&&) noexcept = default;

std::size_t WordMatcher::form_end_at_text_end(std::string_view text, std::size_t begin) const {
  std::vector<re2::StringPiece> groups(run_ends_in_word_.size() + 1);
  pattern_->Match(re2::StringPiece(text.data(), text.size()), begin, text.size(), RE2::ANCHOR_START, groups.data(),
                  static_cast<int>(groups.size()));
  for (std::size_t run = 1; run < groups.size(); ++run) {
    if (groups[run].data() != nullptr) return begin + groups[run].size();
  }
  return text.size();
}

// Only the whole match is asked of RE2, which its DFA answers without the slower engines that
// capture groups need: away from the text's end the edge is always the match's last character.
std::optional<WordMatch> WordMatcher::find(std::string_view text, std::size_t from) const {
  if (!pattern_) return std::nullopt;
  const re2::StringPiece whole(text.data(), text.size());
  std::size_t at = from;
  while (at <= text.size()) {
    re2::StringPiece found;
    if (!pattern_->Match(whole, at, text.size(), RE2::UNANCHORED, &found, 1)) return std::nullopt;
    auto begin = static_cast<std::size_t>(found.data() - text.data());
    auto end = begin + found.size();
    // The leading edge: the character before must differ in kind from the form's first one.
    bool before_word = begin > 0 && is_word_char(decode_utf8_at(text, char_start_before(text, begin)).code);
    if (before_word != is_word_char(decode_utf8_at(text, begin).code)) {
      return WordMatch{begin, end < text.size() ? char_start_before(text, end) : form_end_at_text_end(text, begin)};
    }
    // No form can start here; look again from the next character.
    at = begin + std::max<std::size_t>(1, decode_utf8_at(text, begin).length);
  }
  return std::nullopt;
}

}  // namespace zuvo::dictation
