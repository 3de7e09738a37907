#include "terminals/utf8_chunker.hpp"

#include "common/byte_words.hpp"
#include "common/utf8.hpp"

namespace zuvo::terminals {

std::string Utf8Chunker::push(std::string_view bytes) {
  pending_.append(bytes);
  std::string_view text = pending_;
  std::size_t pos = 0;
  bool invalid = false;
  while (pos < text.size()) {
    // Plain ASCII runs are the common case.
    if (pos + 8 <= text.size() && !byte_words::non_ascii_bytes(byte_words::load(text.data() + pos))) {
      pos += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    auto decoded = decode_utf8_at(text, pos);
    // A character cut off by the end of the read waits for the next one, even after an invalid
    // byte: replacing it would corrupt a valid character.
    if (decoded.truncated) break;
    invalid = invalid || !decoded.valid;
    pos += decoded.length;
  }
  std::string out;
  if (pos == pending_.size() && !invalid) {
    out.swap(pending_);
  } else {
    out = invalid ? repair_utf8(text.substr(0, pos)) : pending_.substr(0, pos);
    pending_.erase(0, pos);
  }
  return out;
}

std::string Utf8Chunker::finish() {
  std::string out = repair_utf8(pending_);
  pending_.clear();
  return out;
}

}  // namespace zuvo::terminals
