/*
 * Cuts stderr bytes into lines of limited length and hands each on as repaired UTF-8. `feed`
 * gathers a line across calls, and `finish` sends a last one that had no LF.
 */
#include "lsp/stderr_lines.hpp"

#include "common/utf8.hpp"

namespace zuvo::lsp {

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // Steps back over continuation bytes, so no character is split: "aé" has 3 bytes, and a limit of
  // 2 gives "a".
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

void StderrLines::feed(std::string_view data) {
  while (!data.empty()) {
    auto lf = data.find('\n');
    auto part = data.substr(0, lf);
    // Bytes past `keep_raw_` are dropped, but the line still runs to its LF.
    if (line_.size() < keep_raw_) line_.append(part.substr(0, keep_raw_ - line_.size()));
    // Set even for an empty part, so an empty line is still emitted.
    pending_ = true;
    if (lf == std::string_view::npos) return;
    emit_line();
    data.remove_prefix(lf + 1);
  }
}

void StderrLines::finish() {
  if (pending_) emit_line();
}

void StderrLines::emit_line() {
  // In a line that reached `keep_raw_`, the last CR may come from its middle, so it stays.
  if (!line_.empty() && line_.back() == '\r' && line_.size() < keep_raw_) line_.pop_back();
  auto repaired = repair_utf8(line_);
  emit_(std::string(utf8_prefix(repaired, max_bytes_)));
  line_.clear();
  pending_ = false;
}

}  // namespace zuvo::lsp
