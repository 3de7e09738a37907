// Finds literal forms standing as whole words, without regard to case: at each place the first
// form in the given order that fits wins, and matches never overlap. Whole word means what a
// Unicode regular expression's \b means on both edges of the form, which RE2 (ASCII \b) lacks.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace zuvo::dictation {

struct WordMatch {
  std::size_t begin = 0;
  std::size_t end = 0;
};

class WordMatcher {
 public:
  // An empty matcher (no forms, or a pattern RE2 refuses to build) finds nothing; ok() tells.
  // Empty forms are left out: nothing stands as an empty word.
  explicit WordMatcher(const std::vector<std::string>& forms);
  ~WordMatcher();
  WordMatcher(WordMatcher&&) noexcept;
  WordMatcher& operator=(WordMatcher&&) noexcept;

  bool ok() const { return pattern_ != nullptr; }
  // The first match at or after byte `from` of `text`.
  std::optional<WordMatch> find(std::string_view text, std::size_t from) const;

 private:
  // Where the form of a match that reaches the text's end ends: the last character is either the
  // form's own or the edge after it, which only the run that matched tells.
  std::size_t form_end_at_text_end(std::string_view text, std::size_t begin) const;
  // Matches each form once, so that RE2's lazily built parts are ready before the first text.
  void prime(const std::vector<std::string>& forms) const;

  std::unique_ptr<re2::RE2> pattern_;
  // Per capture group (a run of forms that share the edge after them): whether they end in a word
  // character.
  std::vector<bool> run_ends_in_word_;
};

}  // namespace zuvo::dictation
