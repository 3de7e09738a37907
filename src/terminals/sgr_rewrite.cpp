/*
 * Rewrites SGR sequences (ESC [ parameters m) in terminal output, turning faint into italic and
 * dropping the program's own italic; other text passes through unchanged. The scanner finds
 * complete sequences and rewrite_sgr() rebuilds the parameter list of each. A sequence cut off at
 * the end of a batch comes back in `tail`, and the caller has to pass it as `held_tail` with the
 * next batch. The returned view points into `batch` or `scratch`, so it is valid only as long as
 * they are unchanged.
 */
#include "terminals/sgr_rewrite.hpp"

#include <vector>

namespace zuvo::terminals {

namespace {

constexpr std::size_t kMaxHeldBack = 64;

// An unsigned 16-bit decimal: optional "+", then digits, at most 65535.
std::optional<unsigned> small_number(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  // Both "" and a lone "+" end here, with no number.
  if (part.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the value stays below 655360 and cannot overflow however long
    // the text is.
    if (value > 65535) return std::nullopt;
  }
  return value;
}

void rewrite_sgr(std::string_view params, std::string& out) {
  // An empty list is a full reset and has to survive as one.
  if (params.empty()) {
    out.append("\x1b[m");
    return;
  }
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    auto semi = params.find(';', start);
    // Empty parts keep their place: "1;;4" splits into "1", "" and "4".
    parts.push_back(params.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  std::vector<std::string_view> kept;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    // A part with colons carries its own arguments, as in "38:5:2", so it is kept whole and its
    // inner 2 is not taken for faint.
    if (part.find(':') != std::string_view::npos) {
      kept.push_back(part);
      continue;
    }
    auto number = small_number(part);
    if (!number) {
      kept.push_back(part);
      continue;
    }
    switch (*number) {
      case 2: kept.push_back("3"); break;
      case 3:
      // The program's own italic on and off are dropped, so italic in the screen model comes from
      // faint alone.
      case 23: break;
      // 22 ends bold and faint together, so 23 is added to end the italic that stands for faint.
      case 22:
        kept.push_back("22");
        kept.push_back("23");
        break;
      case 38:
      case 48:
      case 58: {
        // Colour arguments are copied untouched: in "38;5;2" the 2 is a palette index. Mode 5
        // takes two further parts (mode, index), mode 2 takes four (mode, red, green, blue); the
        // loop stops early if the list is cut short.
        kept.push_back(part);
        std::size_t extra = 0;
        if (i + 1 < parts.size()) {
          auto mode = small_number(parts[i + 1]);
          if (mode == 5u) extra = 2;
          else if (mode == 2u) extra = 4;
        }
        for (std::size_t j = 0; j < extra && i + 1 < parts.size(); ++j) kept.push_back(parts[++i]);
        break;
      }
      default: kept.push_back(part);
    }
  }
  // With everything dropped, as for "3" alone, nothing may be written: an empty list would be a
  // reset.
  if (kept.empty()) return;
  out.append("\x1b[");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out.push_back(';');
    out.append(kept[i]);
  }
  out.push_back('m');
}

bool sgr_in_range(char c, unsigned char low, unsigned char high) {
  auto u = static_cast<unsigned char>(c);
  return u >= low && u <= high;
}

}  // namespace

std::string_view sgr_rewrite(std::string_view held_tail, std::string_view batch, std::string& scratch,
                             std::string& tail) {
  tail.clear();
  scratch.clear();
  std::string joined;
  std::string_view text = batch;
  if (!held_tail.empty()) {
    joined.reserve(held_tail.size() + batch.size());
    joined.append(held_tail).append(batch);
    text = joined;
  }
  // Text is copied to `scratch` only from the first change on (a joined text must be: it is no view
  // of the batch); `copied` is where the copy stands in `text`.
  bool copying = !held_tail.empty();
  std::size_t copied = 0;
  // Copies the unchanged text before `from`, adds the replacement and skips to `to`. Calls must
  // move forward through the text.
  auto replace = [&](std::size_t from, std::size_t to, std::string_view with) {
    if (!copying) {
      scratch.reserve(text.size());
      copying = true;
    }
    scratch.append(text.substr(copied, from - copied)).append(with);
    copied = to;
  };
  std::string rewritten;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto esc = text.find('\x1b', pos);
    if (esc == std::string_view::npos) break;
    if (esc + 1 == text.size()) {
      tail = "\x1b";
      replace(esc, text.size(), "");
      break;
    }
    if (text[esc + 1] != '[') {
      // Moves past the ESC only, as the next byte may itself be an ESC that starts a sequence.
      pos = esc + 1;
      continue;
    }
    std::size_t p = esc + 2;
    std::size_t params_begin = p;
    while (p < text.size() && sgr_in_range(text[p], 0x30, 0x3F)) ++p;
    std::size_t params_end = p;
    while (p < text.size() && sgr_in_range(text[p], 0x20, 0x2F)) ++p;
    if (p == text.size()) {
      std::string_view unfinished = text.substr(esc);
      // A longer unfinished sequence passes through as it is, so the held text cannot grow without
      // end.
      if (unfinished.size() <= kMaxHeldBack) {
        tail.assign(unfinished);
        replace(esc, text.size(), "");
      }
      break;
    }
    if (!sgr_in_range(text[p], 0x40, 0x7E)) {
      // Scanning resumes at the unexpected byte itself, which may be the ESC of the next sequence.
      pos = p;
      continue;
    }
    std::string_view params = text.substr(params_begin, params_end - params_begin);
    // Intermediate bytes or a leading private marker, as in ESC [ > 4 ; 2 m, mean another command
    // that also ends in "m".
    bool intermediates = p != params_end;
    bool is_sgr = text[p] == 'm' && !intermediates &&
                  (params.empty() || (params[0] != '<' && params[0] != '=' && params[0] != '>' && params[0] != '?'));
    if (is_sgr) {
      rewritten.clear();
      rewrite_sgr(params, rewritten);
      // An unchanged sequence causes no copy, which is what lets the batch itself be returned.
      if (rewritten != text.substr(esc, p + 1 - esc)) replace(esc, p + 1, rewritten);
    }
    pos = p + 1;
  }
  if (!copying) return batch;
  scratch.append(text.substr(copied));
  return scratch;
}

SgrRewrite sgr_rewrite(std::string_view held_tail, std::string_view batch) {
  SgrRewrite result;
  std::string scratch;
  result.text = std::string(sgr_rewrite(held_tail, batch, scratch, result.tail));
  return result;
}

}  // namespace zuvo::terminals
