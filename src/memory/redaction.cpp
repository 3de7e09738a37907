#include "memory/redaction.hpp"

#include <array>
#include <memory>

#include <re2/re2.h>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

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

// Pattern 9 takes any setting name that ends in one of the secret words or carries one before a
// separated suffix (DB_PASSWORD, PGPASSWORD, client_secret, AWS_SECRET_ACCESS_KEY), quoted as in
// JSON or not. Bearer is matched in any case: headers and configs are not consistent about it.
std::array<PatternSource, 9> pattern_sources() {
  const std::string space(kSpace);
  return {{
      {"Anthropic key", "sk-ant-[A-Za-z0-9_-]{20,}", true, End::Anywhere},
      {"OpenAI-style key", "sk-(?:proj-)?[A-Za-z0-9_-]{20,}", true, End::Anywhere},
      {"GitHub token", "(?:gh[pousr]|github_pat)_[A-Za-z0-9_]{20,}", true, End::Anywhere},
      {"AWS access key", "AKIA[A-Z0-9]{16}", true, End::WordBoundary},
      {"Google API key", "AIza[A-Za-z0-9_-]{35}", true, End::KeyEnd},
      {"Slack token", "xox[baprs]-[A-Za-z0-9-]{10,}", true, End::Anywhere},
      {"Bearer token", "((?i:bearer)" + space + "+)[A-Za-z0-9._~+/-]{20,}=*", true, End::Anywhere},
      {"Private key",
       "-----BEGIN [A-Z ]*PRIVATE KEY-----(?s:.*?)-----END [A-Z ]*PRIVATE KEY-----", false, End::Anywhere},
      {"Assigned secret",
       "((?i:(?:[A-Za-z0-9_][A-Za-z0-9_.-]*?)?(?:api[_-]?key|secret|token|password|passwd)"
       "(?:[_.-][A-Za-z0-9]+)*)[\"']?" +
           space + "*[:=]" + space + "*[\"']?)[^" ZUVO_WS "'\"]{8,}",
       true, End::Anywhere},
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
const std::array<RedactionPattern, 9>& redaction_patterns() {
  static const std::array<RedactionPattern, 9> patterns = [] {
    std::array<RedactionPattern, 9> out;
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

// One pattern over the whole text: non-overlapping matches from left to right.
std::string redact_with(const RedactionPattern& pattern, const std::string& in, RedactionCounts& counts) {
  const RE2& regex = *pattern.regex;
  const int groups = std::min(regex.NumberOfCapturingGroups(), 1) + 1;
  std::array<re2::StringPiece, 2> found;
  std::string out;
  std::size_t copied = 0;
  std::size_t pos = 0;
  const std::string replacement = std::string(kMarker) + ": " + std::string(pattern.label) + "]";
  while (pos < in.size() && regex.Match(in, pos, in.size(), RE2::UNANCHORED, found.data(), groups)) {
    std::size_t start = static_cast<std::size_t>(found[0].data() - in.data());
    std::size_t end = start + found[0].size();
    if (!boundaries_hold(pattern, in, start, end)) {
      pos = start + decode_utf8_at(in, start).length;
      continue;
    }
    std::size_t prefix = groups > 1 && found[1].data() != nullptr ? found[1].size() : 0;
    pos = end;
    if (std::string_view(in).substr(start + prefix, end - start - prefix).starts_with(kMarker)) continue;
    if (out.empty()) out.reserve(in.size());
    out.append(in, copied, start + prefix - copied);
    out += replacement;
    copied = end;
    ++counts[std::string(pattern.label)];
  }
  if (copied == 0) return in;
  out.append(in, copied);
  return out;
}

}  // namespace

CleanText redact_secrets(std::string text) {
  CleanText clean{std::move(text), {}};
  for (const auto& pattern : redaction_patterns()) clean.text = redact_with(pattern, clean.text, clean.redacted);
  return clean;
}

Result<CleanText> memory_clean_text(std::string_view text) {
  std::u32string lines;
  auto chars = to_u32(text);
  lines.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\r') {
      lines.push_back(U'\n');
      if (i + 1 < chars.size() && chars[i + 1] == U'\n') ++i;
    } else {
      lines.push_back(chars[i]);
    }
  }
  auto trimmed = trim(lines);
  if (trimmed.empty()) return fail(CommandError::invalid_input("a memory entry needs some text"));
  if (trimmed.size() > kMemoryTextMaxChars) {
    return fail(CommandError::invalid_input("a memory entry is at most " + std::to_string(kMemoryTextMaxChars) +
                                            " characters"));
  }
  for (char32_t c : trimmed) {
    if (is_control(c) && c != U'\t' && c != U'\n') {
      return fail(CommandError::invalid_input("a memory entry cannot contain control characters"));
    }
  }
  return redact_secrets(to_utf8(trimmed));
}

std::span<const std::string> redaction_expressions() {
  static const std::array<std::string, 9> expressions = [] {
    std::array<std::string, 9> out;
    auto sources = pattern_sources();
    for (std::size_t i = 0; i < sources.size(); ++i) out[i] = sources[i].expression;
    return out;
  }();
  return expressions;
}

}  // namespace zuvo::memory
