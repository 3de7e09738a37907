#include "dictation/clean_up.hpp"

#include <array>
#include <cstring>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "dictation/word_matcher.hpp"

namespace zuvo::dictation {

namespace {

const WordMatcher& filler_matcher() {
  static const WordMatcher matcher(
      {"um", "uh", "erm", "hmm", "ovaj", "onaj", "znaci", "zna\u010Di", "mislim"});
  return matcher;
}

// Invalid bytes become U+FFFD first, so the byte-wise passes below only ever see whole characters.
// Valid text (what the service sends) is read where it is.
std::string_view valid_text(std::string_view text, std::string& repaired) {
  if (is_valid_utf8(text)) return text;
  repaired = repair_utf8(text);
  return repaired;
}

// Each filler word with the commas and spaces that follow it taken out.
std::string remove_fillers(std::string_view text) {
  const WordMatcher& fillers = filler_matcher();
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t at = 0;
  while (auto match = fillers.find(text, at)) {
    out.append(text.substr(copied, match->begin - copied));
    std::size_t end = match->end;
    while (end < text.size() && (text[end] == ',' || text[end] == ' ')) ++end;
    copied = end;
    at = end;
  }
  out.append(text.substr(copied));
  return out;
}

bool is_spacing_mark(char c) { return c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':'; }

// Bytes that may begin a white-space character; every other byte is copied as it stands.
constexpr std::array<bool, 256> kMayBeginWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xC2, 0xE1, 0xE2, 0xE3}) table[c] = true;
  return table;
}();

// white_space_length with the space, by far the most common, answered here.
std::size_t white_space_length_at(std::string_view text, std::size_t at) {
  return text[at] == ' ' ? 1 : white_space_length(text, at);
}

// The last character is one of . ! ? … (U+2026).
bool ends_closed(std::string_view text) {
  char last = text.back();
  return last == '.' || last == '!' || last == '?' || text.ends_with("\u2026");
}

// Tidying of valid text in place: the text only ever shrinks, so what is kept is moved down over
// what was dropped, and a long transcript is not copied. Text is moved only where a run of white
// space changes; a lone space between words, the usual run, leaves everything where it is.
void tidy_valid_spacing(std::string& text) {
  const std::string_view in = text;
  std::size_t kept = 0;       // bytes of the result written so far
  std::size_t copy_from = 0;  // the first byte of `in` not yet in the result
  auto keep_up_to = [&](std::size_t at) {
    if (kept != copy_from) std::memmove(text.data() + kept, text.data() + copy_from, at - copy_from);
    kept += at - copy_from;
  };
  std::size_t at = 0;
  while (true) {
    while (at < in.size() && !kMayBeginWhiteSpace[static_cast<unsigned char>(in[at])]) ++at;
    if (at == in.size()) break;
    std::size_t length = white_space_length_at(in, at);
    if (length == 0) {
      ++at;
      continue;
    }
    // A run of white space: dropped before a mark and at either end of the text, one space when it
    // is two characters or more, itself when one.
    const std::size_t run_begin = at;
    std::size_t run_chars = 0;
    do {
      at += length;
      ++run_chars;
      length = at < in.size() && kMayBeginWhiteSpace[static_cast<unsigned char>(in[at])] ? white_space_length_at(in, at) : 0;
    } while (length > 0);
    const bool at_an_end = at == in.size() || kept + (run_begin - copy_from) == 0;
    if (at_an_end || is_spacing_mark(in[at])) {
      keep_up_to(run_begin);
      copy_from = at;
    } else if (run_chars >= 2) {
      keep_up_to(run_begin);
      text[kept++] = ' ';
      copy_from = at;
    }
  }
  keep_up_to(in.size());
  text.resize(kept);
}

}  // namespace

std::string tidy_spacing(std::string_view text) {
  std::string repaired;
  std::string out(valid_text(text, repaired));
  tidy_valid_spacing(out);
  return out;
}

std::string apply_corrections(std::string_view text, const Corrections& corrections) {
  return CompiledCorrections(corrections).apply(text);
}

std::string clean_dictated_text(std::string_view transcript, const CleanUpOptions& options,
                                const CompiledCorrections& corrections) {
  std::string repaired;
  std::string_view trimmed = trim_white_space(valid_text(transcript, repaired));
  std::string text;
  if (options.clean_fillers) {
    text = remove_fillers(trimmed);
    tidy_valid_spacing(text);
  } else {
    text = trimmed;
  }
  if (!corrections.empty()) text = corrections.apply(text);
  tidy_valid_spacing(text);
  if (options.punctuate && !text.empty() && !ends_closed(text)) text += '.';
  return text;
}

std::string clean_dictated_text(std::string_view transcript, const CleanUpOptions& options,
                                const Corrections& corrections) {
  return clean_dictated_text(transcript, options, CompiledCorrections(corrections));
}

}  // namespace zuvo::dictation
