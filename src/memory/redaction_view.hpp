// The form of a memory text the secret patterns are matched against: a key cannot slip past them
// by an invisible character inside it, a look-alike letter from another script, a full-width or
// other compatibility form, or a JSON "\uXXXX" escape. Each byte of the view remembers which
// characters of the original text it came from, so a match is redacted in the text as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::memory {

struct RedactionView {
  std::string text;
  // For each byte of `text`: the original bytes [from, to) of the character it came from.
  std::vector<std::size_t> from;
  std::vector<std::size_t> to;
};

// Default-ignorable characters (U+00AD, U+200B to U+200F, U+2060, U+FEFF) dropped; "\uXXXX"
// escapes decoded; Cyrillic and Greek letters that look like Latin ones folded to them; then each
// character in its compatibility form (NFKC).
RedactionView redaction_view(std::string_view original);

}  // namespace zuvo::memory
