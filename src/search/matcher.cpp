/*
 * Compiles a query into a Matcher and runs it over text. search_matcher quotes a literal pattern,
 * or sends a regular expression through translate, which respells it for RE2 and notes what makes
 * a whole-file search unreliable. The find that fills groups does the searching and, for literal
 * whole words, rejects hits that do not end on word boundaries; the one that fills a MatchSpan
 * builds on it.
 */
#include "search/matcher.hpp"

#include <unicode/uchar.h>

#include <expected>
#include <string>

#include "common/regex_classes.hpp"
#include "common/utf8.hpp"

namespace zuvo::search {

namespace {

// RE2 gives the compiled program about two thirds of its memory budget.
constexpr std::int64_t kMemoryBudget = static_cast<std::int64_t>(kCompiledSizeLimit) * 3 / 2;


// The rewritten expression, with the two facts that buffer_search_safe later asks for.
struct Translated {
  std::string text;
  bool line_only = false;
  bool has_dollar = false;
};

// Inside an open class the members go in bare, as "[\w-]" must stay one class. `negated` has no
// effect there, so callers handle \W and \S in a class before coming here.
void append_class(std::string& out, std::string_view members, bool negated, bool in_class) {
  if (in_class) {
    out += members;
    return;
  }
  out += negated ? "[^" : "[";
  out += members;
  out += ']';
}

// Rewrites the user's expression for RE2; refuses \C, which can split a character.
std::expected<Translated, std::string> translate(std::string_view p) {
  Translated t;
  std::string& out = t.text;
  out.reserve(p.size() + 16);
  bool in_class = false;
  std::size_t i = 0;
  const std::size_t n = p.size();
  while (i < n) {
    char c = p[i];
    // A lone backslash at the very end is not taken here; it is copied further down and RE2
    // refuses it.
    if (c == '\\' && i + 1 < n) {
      char d = p[i + 1];
      if (d == 'Q') {
        // Quoted text is copied whole, so that a "[", "$" or "\w" in it is not taken for syntax.
        // Without "\E" it runs to the end of the pattern.
        auto end = p.find("\\E", i + 2);
        std::size_t stop = end == std::string_view::npos ? n : end + 2;
        out.append(p.substr(i, stop - i));
        i = stop;
        continue;
      }
      i += 2;
      switch (d) {
        case 'C': return std::unexpected("invalid escape sequence: \\C");
        case 'A':
        // These anchor to the ends of the searched text, which are the ends of each line only when
        // lines are matched one by one.
        case 'z': t.line_only = true; break;
        case 'w': append_class(out, kWordClass, false, in_class); continue;
        case 'W':
          if (in_class) break;  // a negated class cannot nest; RE2's own \W stays
          append_class(out, kWordClass, true, false);
          continue;
        case 's': append_class(out, kSpaceClass, false, in_class); continue;
        case 'S':
          if (in_class) break;
          append_class(out, kSpaceClass, true, false);
          continue;
        // This form is valid both inside and outside a class, so in_class does not matter.
        case 'd': out += "\\p{Nd}"; continue;
        case 'D': out += "\\P{Nd}"; continue;
        default: break;
      }
      out += c;
      out += d;
      continue;
    }
    if (in_class) {
      // A named class such as "[:alpha:]" is copied in one go, or its "]" would seem to close the
      // outer class.
      if (c == '[' && i + 1 < n && p[i + 1] == ':') {
        auto end = p.find(":]", i + 2);
        std::size_t stop = end == std::string_view::npos ? i + 1 : end + 2;
        out.append(p.substr(i, stop - i));
        i = stop;
        continue;
      }
      if (c == ']') in_class = false;
      out += c;
      ++i;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      ++i;
      if (i < n && p[i] == '^') out += p[i++];
      if (i < n && p[i] == ']') out += p[i++];  // a leading ']' is a member
      continue;
    }
    // Reached only outside escapes and classes, so "\$" and "[$]" do not count. In a whole file
    // "end$" fails on "end\r\n", because the CR stands before the break; the line search has that
    // CR removed.
    if (c == '$') t.has_dollar = true;
    // "(?<=" and "(?<!" are lookbehinds, not names; they pass unchanged and RE2 refuses them.
    if (c == '(' && p.substr(i, 3) == "(?<" && i + 3 < n && p[i + 3] != '=' && p[i + 3] != '!') {
      out += "(?P<";
      i += 3;
      continue;
    }
    if (c == '(' && p.substr(i, 2) == "(?") {
      // Flags such as "(?-m)" or "(?s-m:": multi-line switched off needs the line-by-line match.
      std::size_t j = i + 2;
      // The flags are only read ahead, and `i` stays where it is. An "m" counts after the minus
      // only: "(?s-m:" sets line_only, "(?m-s)" does not.
      bool minus = false;
      while (j < n && (std::isalpha(static_cast<unsigned char>(p[j])) || p[j] == '-')) {
        minus = minus || p[j] == '-';
        if (minus && p[j] == 'm') t.line_only = true;
        ++j;
      }
    }
    out += c;
    ++i;
  }
  return t;
}

// Used for the trial compile and the final one, so both run under the same limits. Logging is off
// because the reason goes back to the caller.
RE2::Options options_for(const SearchQuery& query) {
  RE2::Options options;
  options.set_log_errors(false);
  options.set_case_sensitive(query.case_sensitive);
  options.set_max_mem(kMemoryBudget);
  return options;
}

CommandError invalid(std::string_view reason) {
  return CommandError::invalid_input("invalid regular expression: " + std::string(reason));
}

// A boundary has a word character on exactly one side; the ends of the text and undecodable bytes
// count as non-word. In "café" there is none after "caf", since "f" and "é" are both word
// characters.
bool boundary_at(std::string_view text, std::size_t at) {
  bool before = false, after = false;
  if (at > 0) {
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto decoded = decode_utf8_at(text, start);
    before = decoded.valid && is_word_char(decoded.code);
  }
  if (at < text.size()) {
    auto decoded = decode_utf8_at(text, at);
    after = decoded.valid && is_word_char(decoded.code);
  }
  return before != after;
}

// The words of "one|two|three" when no word is empty or holds a character the expression
// language gives a meaning; none otherwise.
std::vector<std::string> literal_alternatives(std::string_view pattern) {
  constexpr std::size_t kMostWords = 16;
  constexpr std::string_view kSpecial = "\\.+*?()[]{}^$";
  std::vector<std::string> words;
  while (true) {
    auto bar = pattern.find('|');
    auto word = pattern.substr(0, bar);
    // An empty word, as in "a|", would match everywhere, so it rules out the shortcut, as does a
    // seventeenth word.
    if (word.empty() || word.find_first_of(kSpecial) != std::string_view::npos || words.size() == kMostWords) return {};
    words.emplace_back(word);
    if (bar == std::string_view::npos) return words;
    pattern.remove_prefix(bar + 1);
  }
}

}  // namespace

bool is_word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || u_hasBinaryProperty(cp, UCHAR_JOIN_CONTROL)) return true;
  switch (u_charType(cp)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION: return true;
    default: return false;
  }
}

std::size_t Matcher::char_length(std::string_view text, std::size_t at) {
  return decode_utf8_at(text, at).length;
}

// With word_check_ on, `groups` must hold at least one entry, as group 0 is read back. RE2 gets
// the whole text and an offset, not a cut piece, so "^" and "\b" still see what stands before
// `from`.
bool Matcher::find(std::string_view text, std::size_t from, std::span<re2::StringPiece> groups) const {
  while (from <= text.size()) {
    if (!regex_->Match(re2::StringPiece(text.data(), text.size()), from, text.size(), RE2::UNANCHORED, groups.data(),
                       static_cast<int>(groups.size()))) {
      return false;
    }
    if (!word_check_) return true;
    auto start = static_cast<std::size_t>(groups[0].data() - text.data());
    if (boundary_at(text, start) && boundary_at(text, start + groups[0].size())) return true;
    if (start >= text.size()) return false;
    // Stepping past the whole rejected hit could skip a good one: for the whole word "a a" in "aa
    // a a", the hit at 1 is rejected and the next is at 3, inside it.
    from = start + char_length(text, start);  // retry at the next character
  }
  return false;
}

bool Matcher::find(std::string_view text, std::size_t from, MatchSpan& match) const {
  re2::StringPiece whole;
  if (!find(text, from, std::span(&whole, 1))) return false;
  match.start = static_cast<std::size_t>(whole.data() - text.data());
  match.end = match.start + whole.size();
  return true;
}

Result<Matcher> search_matcher(const SearchQuery& query) {
  if (query.pattern.empty()) return fail(CommandError::invalid_input("search pattern is empty"));
  Matcher matcher;
  std::string source;
  if (query.is_regex) {
    auto translated = translate(query.pattern);
    if (!translated) return fail(invalid(translated.error()));
    // The user's text is compiled alone first, so that "a)|(b" is refused rather than wrapped
    // into a different expression.
    RE2 alone(translated->text, options_for(query));
    if (!alone.ok()) return fail(invalid(alone.error()));
    // The group keeps both boundaries on every alternative; without it "a|b" would become "\ba" or
    // "b\b".
    source = query.whole_word ? "\\b(?:" + translated->text + ")\\b" : std::move(translated->text);
    matcher.line_only_ = translated->line_only;
    matcher.has_dollar_ = translated->has_dollar;
    // These words are later looked up byte by byte, which would miss other spellings if case were
    // ignored.
    if (query.case_sensitive && !query.whole_word) matcher.literal_words_ = literal_alternatives(query.pattern);
  } else {
    // Quoting makes "a.b" match only that text. The line_only_ and has_dollar_ flags stay false,
    // since a quoted "$" is no anchor.
    source = RE2::QuoteMeta(query.pattern);
    matcher.word_check_ = query.whole_word;
  }
  // Multi-line mode lets "^" and "$" hold at every line when a whole file is searched. This second
  // compile needs its own check, as the added parts count towards the memory limit too.
  auto regex = std::make_shared<const RE2>("(?m)" + source, options_for(query));
  if (!regex->ok()) return fail(invalid(regex->error()));
  matcher.regex_ = std::move(regex);
  return matcher;
}

}  // namespace zuvo::search
