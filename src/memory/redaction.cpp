#include "memory/redaction.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <re2/re2.h>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "memory/redaction_view.hpp"

namespace zuvo::memory {

namespace {

// RE2's \s and \b are ASCII: white space is spelled out as the White_Space property, and word
// boundaries are checked around each match with the Unicode word characters.
#define ZUVO_WS "\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
constexpr std::string_view kSpace = "[" ZUVO_WS "]";

// Where a match must end besides its own characters.
enum class End {
  Anywhere,
  WordBoundary,
  // A word boundary, or a key that ends in "-" followed by no key or word character.
  KeyEnd,
};

struct PatternSource {
  std::string_view label;
  std::string expression;
  bool boundary_before;
  End end;
};

constexpr std::size_t kPatternCount = 10;

// Pattern 9 takes any setting name that ends in one of the secret words or carries one before a
// separated suffix (DB_PASSWORD, PGPASSWORD, client_secret, AWS_SECRET_ACCESS_KEY), quoted as in
// JSON or not. Bearer is matched in any case: headers and configs are not consistent about it.
std::array<PatternSource, kPatternCount> pattern_sources() {
  const std::string space(kSpace);
  return {{
      {"Anthropic key", "sk-ant-[A-Za-z0-9_-]{20,}", true, End::Anywhere},
      {"OpenAI-style key", "sk-(?:proj-)?[A-Za-z0-9_-]{20,}", true, End::Anywhere},
      {"GitHub token", "(?:gh[pousr]|github_pat)_[A-Za-z0-9_]{20,}", true, End::Anywhere},
      {"AWS access key", "AKIA[A-Z0-9]{16}", true, End::WordBoundary},
      {"Google API key", "AIza[A-Za-z0-9_-]{35}", true, End::KeyEnd},
      {"Slack token", "xox[baprs]-[A-Za-z0-9-]{10,}", true, End::Anywhere},
      {"Bearer token", "((?i:bearer)" + space + "+)[A-Za-z0-9._~+/-]{20,}=*", true, End::Anywhere},
      // A block whose END line was cut off runs to the end of the text.
      {"Private key",
       "-----BEGIN [A-Z ]*PRIVATE KEY-----(?s:.*?)(?:-----END [A-Z ]*PRIVATE KEY-----|\\z)", false, End::Anywhere},
      {"Assigned secret",
       "((?i:(?:[A-Za-z0-9_][A-Za-z0-9_.-]*?)?(?:api[_-]?key|secret|token|password|passwd)"
       "(?:[_.-][A-Za-z0-9]+)*)[\"']?" +
           space + "*[:=]" + space + "*[\"']?)[^" ZUVO_WS "'\"]{8,}",
       true, End::Anywhere},
      // The password of an address's user part; scheme, user and host stay.
      {"Address password", "([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:" ZUVO_WS "]*:)([^/?#@" ZUVO_WS "]+)@", true,
       End::Anywhere},
  }};
}
#undef ZUVO_WS

struct RedactionPattern {
  std::string_view label;
  std::unique_ptr<RE2> regex;
  bool boundary_before = false;
  End end = End::Anywhere;
};

// Compiled once on first use, then shared read-only by every thread.
const std::array<RedactionPattern, kPatternCount>& redaction_patterns() {
  static const std::array<RedactionPattern, kPatternCount> patterns = [] {
    std::array<RedactionPattern, kPatternCount> out;
    auto sources = pattern_sources();
    RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(8 << 20);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      out[i].label = sources[i].label;
      out[i].regex = std::make_unique<RE2>(sources[i].expression, options);
      out[i].boundary_before = sources[i].boundary_before;
      out[i].end = sources[i].end;
    }
    return out;
  }();
  return patterns;
}

// The code point ending just before `offset`, or none at the start.
std::optional<char32_t> char_before(std::string_view text, std::size_t offset) {
  if (offset == 0) return std::nullopt;
  std::size_t start = offset - 1;
  while (start > 0 && offset - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  auto decoded = decode_utf8_at(text, start);
  return decoded.valid ? decoded.code : U'\uFFFD';
}

std::optional<char32_t> char_at(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return std::nullopt;
  auto decoded = decode_utf8_at(text, offset);
  return decoded.valid ? decoded.code : U'\uFFFD';
}

bool word_at(std::optional<char32_t> c) { return c && is_word_char(*c); }

bool is_key_char(std::optional<char32_t> c) {
  return c && ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
               *c == '-');
}

bool boundaries_hold(const RedactionPattern& pattern, std::string_view text, std::size_t start, std::size_t end) {
  if (pattern.boundary_before && word_at(char_before(text, start)) == word_at(char_at(text, start))) return false;
  if (pattern.end == End::Anywhere) return true;
  auto last = char_before(text, end);
  auto next = char_at(text, end);
  if (word_at(last) != word_at(next)) return true;
  return pattern.end == End::KeyEnd && last == U'-' && !is_key_char(next) && !word_at(next);
}

constexpr std::string_view kMarker = "[REDACTED";

// One pattern over the whole text: non-overlapping matches from left to right, found in the
// text's match view and replaced in the text as written. The bounds come from RE2's DFA; the kept
// prefix (group 1) and the secret (group 2, else the rest) are read by an anchored match over the
// found span only.
std::string redact_with(const RedactionPattern& pattern, const std::string& in, RedactionCounts& counts) {
  const RE2& regex = *pattern.regex;
  const auto view = redaction_view(in);
  const std::string& seen = view.text;
  if (!regex.Match(seen, 0, seen.size(), RE2::UNANCHORED, nullptr, 0)) return in;
  const int group_count = std::min(regex.NumberOfCapturingGroups(), 2);
  std::string out;
  std::size_t copied = 0;
  bool replaced = false;
  std::size_t pos = 0;
  const std::string replacement = std::string(kMarker) + ": " + std::string(pattern.label) + "]";
  re2::StringPiece whole;
  while (pos < seen.size() && regex.Match(seen, pos, seen.size(), RE2::UNANCHORED, &whole, 1)) {
    std::size_t start = static_cast<std::size_t>(whole.data() - seen.data());
    std::size_t end = start + whole.size();
    if (!boundaries_hold(pattern, seen, start, end)) {
      pos = start + decode_utf8_at(seen, start).length;
      continue;
    }
    std::size_t secret_start = start;
    std::size_t secret_end = end;
    if (group_count > 0) {
      std::array<re2::StringPiece, 3> groups;
      if (regex.Match(seen, start, end, RE2::ANCHOR_BOTH, groups.data(), 1 + group_count)) {
        if (groups[1].data() != nullptr) secret_start = start + groups[1].size();
        if (group_count > 1 && groups[2].data() != nullptr) {
          secret_start = static_cast<std::size_t>(groups[2].data() - seen.data());
          secret_end = secret_start + groups[2].size();
        }
      }
    }
    pos = end;
    if (secret_end <= secret_start) continue;
    if (std::string_view(seen).substr(secret_start, secret_end - secret_start).starts_with(kMarker)) continue;
    const std::size_t from = view.from[secret_start];
    const std::size_t to = view.to[secret_end - 1];
    if (from < copied) continue;
    if (!replaced) out.reserve(in.size() + replacement.size());
    out.append(in, copied, from - copied);
    out += replacement;
    copied = to;
    replaced = true;
    ++counts[std::string(pattern.label)];
  }
  if (!replaced) return in;
  out.append(in, copied);
  return out;
}

}  // namespace

CleanText redact_secrets(std::string text) {
  CleanText clean{std::move(text), {}};
  for (const auto& pattern : redaction_patterns()) clean.text = redact_with(pattern, clean.text, clean.redacted);
  return clean;
}

// Works on the UTF-8 bytes: the line ends and the controls are single bytes or C2 80 to C2 9F,
// and only the ends are decoded for trimming.
Result<CleanText> memory_clean_text(std::string_view text) {
  std::string repaired;
  if (!is_valid_utf8(text)) {
    repaired = repair_utf8(text);
    text = repaired;
  }
  std::string lines;
  lines.reserve(text.size());
  const bool has_cr = text.find('\r') != std::string_view::npos;
  if (!has_cr) lines.assign(text);
  for (std::size_t i = 0; has_cr && i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  std::size_t start = 0;
  std::size_t end = lines.size();
  while (start < end) {
    auto c = decode_utf8_at(lines, start);
    if (!is_white_space(c.code)) break;
    start += c.length;
  }
  while (end > start) {
    auto last = char_before(lines, end);
    if (!last || !is_white_space(*last)) break;
    std::size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(lines[back]) & 0xC0) == 0x80) --back;
    end = back;
  }
  std::string_view trimmed = std::string_view(lines).substr(start, end - start);
  if (trimmed.empty()) return fail(CommandError::invalid_input("a memory entry needs some text"));
  if (utf8_char_count(trimmed) > kMemoryTextMaxChars) {
    return fail(CommandError::invalid_input("a memory entry is at most " + std::to_string(kMemoryTextMaxChars) +
                                            " characters"));
  }
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    auto byte = static_cast<unsigned char>(trimmed[i]);
    bool c0 = (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
    bool c1 = byte == 0xC2 && i + 1 < trimmed.size() && static_cast<unsigned char>(trimmed[i + 1]) <= 0x9F;
    if (c0 || c1) return fail(CommandError::invalid_input("a memory entry cannot contain control characters"));
  }
  return redact_secrets(std::string(trimmed));
}

std::span<const std::string> redaction_expressions() {
  static const std::array<std::string, kPatternCount> expressions = [] {
    std::array<std::string, kPatternCount> out;
    auto sources = pattern_sources();
    for (std::size_t i = 0; i < sources.size(); ++i) out[i] = sources[i].expression;
    return out;
  }();
  return expressions;
}

}  // namespace zuvo::memory
