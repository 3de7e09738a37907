#include "terminals/utf8_chunker.hpp"

namespace zuvo::terminals {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

enum class Step { Valid, Invalid, Unfinished };

// Looks at the sequence at `pos`: its length when valid; when invalid, the length of the maximal
// subpart to replace; when it is a valid start cut off by the end, Unfinished.
Step examine(std::string_view text, std::size_t pos, std::size_t& length) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    length = 1;
    return Step::Valid;
  }
  std::size_t need;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) need = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    length = 1;
    return Step::Invalid;
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (pos + i >= text.size()) {
      length = i;
      return Step::Unfinished;
    }
    unsigned char c = byte(pos + i);
    unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (c < lo || c > hi) {
      length = i;
      return Step::Invalid;
    }
  }
  length = need;
  return Step::Valid;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t length = 0;
    Step step = examine(bytes, pos, length);
    if (step == Step::Valid) out.append(bytes.substr(pos, length));
    else out.append(kReplacement);
    pos += length;
  }
  return out;
}

std::string Utf8Chunker::push(std::string_view bytes) {
  pending_.append(bytes);
  std::string_view text = pending_;
  std::size_t pos = 0;
  bool invalid = false;
  while (pos < text.size()) {
    // Plain ASCII runs are the common case.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t length = 0;
    Step step = examine(text, pos, length);
    // A character cut off by the end of the read waits for the next one, even after an invalid
    // byte: replacing it would corrupt a valid character.
    if (step == Step::Unfinished) break;
    invalid = invalid || step == Step::Invalid;
    pos += length;
  }
  std::string out;
  if (pos == pending_.size() && !invalid) {
    out.swap(pending_);
  } else {
    out = invalid ? utf8_lossy(text.substr(0, pos)) : pending_.substr(0, pos);
    pending_.erase(0, pos);
  }
  return out;
}

std::string Utf8Chunker::finish() {
  std::string out = utf8_lossy(pending_);
  pending_.clear();
  return out;
}

}  // namespace zuvo::terminals
