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
  std::size_t form = 0;  // index into the forms given
};

class WordMatcher {
 public:
  // An empty matcher (no forms, or a pattern RE2 refuses to build) finds nothing; ok() tells.
  explicit WordMatcher(const std::vector<std::string>& forms);
  ~WordMatcher();
  WordMatcher(WordMatcher&&) noexcept;
  WordMatcher& operator=(WordMatcher&&) noexcept;

  bool ok() const { return pattern_ != nullptr; }
  // The first match at or after byte `from` of `text`.
  std::optional<WordMatch> find(std::string_view text, std::size_t from) const;

 private:
  std::unique_ptr<re2::RE2> pattern_;
  std::size_t form_count_ = 0;
};

}  // namespace zuvo::dictation
