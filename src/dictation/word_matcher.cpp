#include "dictation/word_matcher.hpp"

#include <re2/re2.h>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::dictation {

namespace {

// Letters, marks, decimal digits, connector punctuation and the two joiners, as is_word_char.
constexpr std::string_view kWordClass = R"([\pL\pM\p{Nd}\p{Pc}\x{200C}\x{200D}])";
constexpr std::string_view kNonWordClass = R"([^\pL\pM\p{Nd}\p{Pc}\x{200C}\x{200D}])";

bool starts_with_word(std::string_view form) {
  return !form.empty() && is_word_char(decode_utf8_at(form, 0).code);
}

bool ends_with_word(std::string_view form) {
  auto chars = code_points(form);
  return !chars.empty() && is_word_char(chars.back());
}

// The code point that ends just before byte `at`, or nothing at the text's start.
std::optional<char32_t> char_before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return decode_utf8_at(text, start).code;
}

}  // namespace

// Each form is its own group followed by what its last character needs on the outer side (the
// following character is consumed but lies outside the group), so when a longer form fails its
// edge a later, shorter one still gets its turn at the same place, as backtracking \b does. Forms
// in a row that need the same edge share one copy of it: the Unicode classes are large, and one
// per form made the pattern slow to build.
WordMatcher::WordMatcher(const std::vector<std::string>& forms) : form_count_(forms.size()) {
  if (forms.empty()) return;
  std::string pattern = "(?:";
  for (std::size_t i = 0; i < forms.size();) {
    bool word_end = ends_with_word(forms[i]);
    if (i) pattern += '|';
    pattern += "(?:";
    for (std::size_t first = i; i < forms.size() && ends_with_word(forms[i]) == word_end; ++i) {
      if (i > first) pattern += '|';
      pattern += '(';
      pattern += RE2::QuoteMeta(forms[i]);
      pattern += ')';
    }
    pattern += ')';
    if (word_end) {
      pattern += "(?:";
      pattern += kNonWordClass;
      pattern += "|$)";
    } else {
      pattern += kWordClass;
    }
  }
  pattern += ')';
  RE2::Options options;
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  options.set_max_mem(std::int64_t{256} << 20);
  auto built = std::make_unique<RE2>(pattern, options);
  if (built->ok()) pattern_ = std::move(built);
}

WordMatcher::~WordMatcher() = default;
WordMatcher::WordMatcher(WordMatcher&&) noexcept = default;
WordMatcher& WordMatcher::operator=(WordMatcher&&) noexcept = default;

std::optional<WordMatch> WordMatcher::find(std::string_view text, std::size_t from) const {
  if (!pattern_) return std::nullopt;
  std::vector<re2::StringPiece> groups(form_count_ + 1);
  std::size_t at = from;
  while (at <= text.size()) {
    if (!pattern_->Match(re2::StringPiece(text.data(), text.size()), at, text.size(), RE2::UNANCHORED,
                         groups.data(), static_cast<int>(groups.size()))) {
      return std::nullopt;
    }
    auto begin = static_cast<std::size_t>(groups[0].data() - text.data());
    std::size_t form = 1;
    while (form < groups.size() && groups[form].data() == nullptr) ++form;
    WordMatch match{begin, begin + groups[form].size(), form - 1};
    // The leading edge: the character before must differ in kind from the form's first one.
    auto before = char_before(text, begin);
    bool before_word = before && is_word_char(*before);
    if (before_word != starts_with_word(std::string_view(groups[form].data(), groups[form].size()))) return match;
    // No form can start here; look again from the next character.
    at = begin + std::max<std::size_t>(1, decode_utf8_at(text, begin).length);
  }
  return std::nullopt;
}

}  // namespace zuvo::dictation
