#include "dictation/clean_up.hpp"

#include <algorithm>
#include <unordered_map>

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

std::string trimmed(std::string_view text) { return to_utf8(trim(to_u32(text))); }

// Each filler word with the commas and spaces that follow it taken out.
std::string remove_fillers(std::string_view text) {
  const WordMatcher& fillers = filler_matcher();
  std::string out;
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

std::size_t char_count(std::string_view text) { return code_points(text).size(); }

bool is_closing_mark(char32_t c) { return c == '.' || c == '!' || c == '?' || c == U'\u2026'; }

}  // namespace

std::string tidy_spacing(std::string_view text) {
  std::u32string chars = to_u32(text);
  std::u32string joined;
  joined.reserve(chars.size());
  for (char32_t c : chars) {
    if (c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':') {
      while (!joined.empty() && is_white_space(joined.back())) joined.pop_back();
    }
    joined += c;
  }
  std::u32string out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size();) {
    std::size_t run = i;
    while (run < joined.size() && is_white_space(joined[run])) ++run;
    if (run - i >= 2) {
      out += U' ';
      i = run;
    } else {
      out += joined[i++];
    }
  }
  return to_utf8(trim(out));
}

std::string apply_corrections(std::string_view text, const Corrections& corrections) {
  if (corrections.empty()) return std::string(text);
  std::vector<const std::pair<const std::string, std::string>*> entries;
  for (const auto& entry : corrections) entries.push_back(&entry);
  std::stable_sort(entries.begin(), entries.end(),
                   [](auto* a, auto* b) { return char_count(a->first) > char_count(b->first); });
  std::vector<std::string> forms;
  forms.reserve(entries.size());
  for (auto* entry : entries) forms.push_back(entry->first);
  WordMatcher matcher(forms);
  if (!matcher.ok()) return std::string(text);
  // Heard forms that share a lower case share a written form: the later one in the map's order.
  std::unordered_map<std::string, const std::string*> written;
  for (const auto& [heard, form] : corrections) written[unicode_lower(heard)] = &form;

  std::string out;
  std::size_t copied = 0;
  while (auto match = matcher.find(text, copied)) {
    out.append(text.substr(copied, match->begin - copied));
    std::string_view found = text.substr(match->begin, match->end - match->begin);
    auto hit = written.find(unicode_lower(found));
    out.append(hit != written.end() ? std::string_view(*hit->second) : found);
    copied = match->end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string clean_dictated_text(std::string_view transcript, const CleanUpOptions& options,
                                const Corrections& corrections) {
  std::string text = trimmed(transcript);
  if (options.clean_fillers) text = tidy_spacing(remove_fillers(text));
  if (!corrections.empty()) text = apply_corrections(text, corrections);
  text = tidy_spacing(text);
  if (options.punctuate && !text.empty() && !is_closing_mark(code_points(text).back())) text += '.';
  return text;
}

}  // namespace zuvo::dictation
