// The text rule of every memory entry: line ends, trimming, the limits, and the redaction of keys,
// tokens and passwords, so a secret pasted into a fact is never stored.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "memory/memory_entry.hpp"

namespace zuvo::memory {

inline constexpr std::size_t kMemoryTextMaxChars = 2000;

struct CleanText {
  std::string text;
  RedactionCounts redacted;
};

// LF line ends, trimmed, 1 to 2000 characters without control characters but tab and line feed,
// then redacted. The limit applies before redaction, so the result may be longer.
Result<CleanText> memory_clean_text(std::string_view text);

// The redaction alone: each secret becomes "[REDACTED: {label}]" after the part of the match
// that names it. Matching sees the text's match view (memory/redaction_view.hpp), so invisible
// characters, look-alike letters, compatibility forms and JSON escapes do not hide a key; base64
// of a key is not decoded. Running it over its own output changes nothing.
CleanText redact_secrets(std::string text);

// The expressions as written, without the boundary checks around them: the bare scan the
// benchmark compares the redaction with.
std::span<const std::string> redaction_expressions();

}  // namespace zuvo::memory
