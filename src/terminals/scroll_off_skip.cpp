#include "terminals/scroll_off_skip.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "common/byte_words.hpp"

namespace zuvo::terminals {

namespace {

constexpr char kSkipEsc = '\x1b';
// Below this width a wide glyph can leave the cursor waiting to wrap at column 0, where a
// carriage return does not end the wait; the shortcut then would not reach the same state.
constexpr int kMinCols = 6;
// A cut must save at least this much beyond what replaces it.
constexpr std::size_t kMinSaving = 256;

bool skip_in_range(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// Text, tab, carriage return and line feed: bytes the emulator's parser passes on without
// changing anything but the cursor and the cells.
bool plain_byte(unsigned char c) { return c >= 0x20 ? c != 0x7F : c == '\t' || c == '\r' || c == '\n'; }

// Splits parameters as the emulator does: ";" and ":" both end an argument. None for an argument
// too long to be read the same way.
std::optional<std::vector<std::optional<long>>> arguments(std::string_view params) {
  std::vector<std::optional<long>> args(1);
  std::size_t digits = 0;
  for (char c : params) {
    if (c == ';' || c == ':') {
      args.emplace_back();
      digits = 0;
      continue;
    }
    if (++digits > 9) return std::nullopt;
    args.back() = args.back().value_or(0) * 10 + (c - '0');
  }
  return args;
}

// An SGR request that starts by resetting the pen makes every earlier one irrelevant.
bool resets_pen(std::string_view request) {
  std::string_view params = request.substr(2, request.size() - 3);
  auto end = params.find_first_of(";:");
  if (end != std::string_view::npos && params[end] == ':') return false;
  std::string_view first = params.substr(0, end);
  return first.find_first_not_of('0') == std::string_view::npos;
}

// The first byte from `pos` on that is not printable text (a control or DEL), or the end.
std::size_t next_unprintable(std::string_view text, std::size_t pos) {
  using namespace byte_words;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word = load(text.data() + pos);
    if (auto marks = bytes_below(word, 0x20) | bytes_equal(word, 0x7F)) return pos + first_marked(marks);
  }
  for (; pos < text.size(); ++pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x20 || c == 0x7F) break;
  }
  return pos;
}

// Past the colour and erase requests at `pos`: where the next byte that is not part of one is.
std::size_t skip_requests(std::string_view text, std::size_t pos, std::size_t end) {
  while (pos < end && text[pos] == kSkipEsc) {
    pos += 2;
    while (pos < end && skip_in_range(static_cast<unsigned char>(text[pos]), 0x30, 0x3F)) ++pos;
    ++pos;
  }
  return pos;
}

}  // namespace

std::string_view ScrollOffSkip::shorten(std::string_view text, int rows, int cols, std::string& scratch) {
  scratch.clear();
  out_ = &scratch;
  copied_ = 0;
  in_run_ = false;
  cuts_allowed_ = rows >= 2 && cols >= kMinCols;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (parse_ != Parse::Ground) {
      sequence_byte(text, pos, rows);
      continue;
    }
    if (plain_byte(c)) {
      if (!in_run_) begin_run(pos, rows);
      if (c == '\n') line_feeds_.push_back(pos);
      else if (c >= 0x20) pos = next_unprintable(text, pos + 1) - 1;  // the rest of the line's text
      continue;
    }
    if (c == static_cast<unsigned char>(kSkipEsc)) {
      // Perhaps a colour or erase request, which a run may hold.
      if (!in_run_) begin_run(pos, rows);
      begin_sequence(pos);
      parse_ = Parse::Escape;
      continue;
    }
    end_run(text, pos, rows);  // another control; CAN and SUB leave the parser where it is
  }
  end_run(text, parse_ == Parse::Ground ? text.size() : sequence_start_, rows);
  out_ = nullptr;
  if (copied_ == 0) return text;
  scratch.append(text.substr(copied_));
  return scratch;
}

void ScrollOffSkip::begin_run(std::size_t pos, int rows) {
  in_run_ = true;
  run_start_ = pos;
  run_region_whole_ = cuts_allowed_ && region_is_whole(rows);
  line_feeds_.clear();
  colours_.clear();
}

void ScrollOffSkip::begin_sequence(std::size_t pos) {
  sequence_start_ = pos;
  leader_.clear();
  params_.clear();
  intermediates_ = false;
  acted_inside_ = false;
}

void ScrollOffSkip::end_run(std::string_view text, std::size_t end, int rows) {
  if (!in_run_) return;
  in_run_ = false;
  if (!run_region_whole_ || line_feeds_.size() < 2 * static_cast<std::size_t>(rows)) return;
  const auto need = static_cast<std::size_t>(rows);
  // The latest line start with `rows` line feeds after it and `rows` before it (its own included),
  // right after a carriage return and line feed, whose first glyph is plain ASCII.
  std::optional<std::size_t> keep;
  for (std::size_t j = line_feeds_.size() - need; j-- > need - 1;) {
    std::size_t lf = line_feeds_[j];
    if (lf == run_start_ || text[lf - 1] != '\r') continue;
    std::size_t first = skip_requests(text, lf + 1, end);
    if (first < end && skip_in_range(static_cast<unsigned char>(text[first]), 0x20, 0x7E)) {
      keep = lf + 1;
      break;
    }
  }
  if (!keep || *keep < copied_) return;
  // The pen as the skipped part leaves it: its colour requests from the last reset on.
  std::size_t first_colour = 0, colour_bytes = 0;
  for (std::size_t i = 0; i < colours_.size() && colours_[i].first < *keep; ++i) {
    if (resets_pen(text.substr(colours_[i].first, colours_[i].second))) first_colour = i;
  }
  std::size_t last_colour = first_colour;
  for (; last_colour < colours_.size() && colours_[last_colour].first < *keep; ++last_colour) {
    colour_bytes += colours_[last_colour].second;
  }
  // The cut's own line feed scrolled at the bottom row, so the kept text starts on a new line
  // there: the cursor goes to the bottom row's start and one line feed makes that line anew, in the
  // pen's colours. The rows above it scroll away within the kept text's line feeds.
  const std::string bottom_line = fmt::format("\x1b[{};1H\n", rows);
  if (*keep - run_start_ < colour_bytes + bottom_line.size() + kMinSaving) return;
  out_->append(text.substr(copied_, run_start_ - copied_));
  for (std::size_t i = first_colour; i < last_colour; ++i) out_->append(text.substr(colours_[i].first, colours_[i].second));
  out_->append(bottom_line);
  copied_ = *keep;
}

void ScrollOffSkip::sequence_byte(std::string_view text, std::size_t pos, int rows) {
  auto c = static_cast<unsigned char>(text[pos]);
  if (c == 0x00 || c == 0x7F) {  // ignored by the parser, but a run keeps no such request
    acted_inside_ = true;
    end_run(text, sequence_start_, rows);
    return;
  }
  if (c == 0x18 || c == 0x1A) {        // CAN, SUB: back to text
    end_run(text, sequence_start_, rows);
    parse_ = Parse::Ground;
    return;
  }
  if (c == static_cast<unsigned char>(kSkipEsc)) {
    if (parse_ == Parse::String) {
      parse_ = Parse::EscapeInString;
      return;
    }
    end_run(text, sequence_start_, rows);  // the unfinished sequence is dropped
    begin_sequence(pos);
    parse_ = Parse::Escape;
    return;
  }
  if (c == 0x07 && parse_ == Parse::String) {
    parse_ = Parse::Ground;
    return;
  }
  if (c < 0x20) {  // carried out in the middle of the sequence
    acted_inside_ = true;
    end_run(text, sequence_start_, rows);
    return;
  }
  switch (parse_) {
    case Parse::EscapeInString:
      if (c == '\\') {
        parse_ = Parse::Ground;
        return;
      }
      begin_sequence(pos == 0 ? 0 : pos - 1);  // the escape may have ended the previous text
      parse_ = Parse::Escape;
      escape_byte(text, pos, rows);
      return;
    case Parse::Escape: escape_byte(text, pos, rows); return;
    case Parse::CsiLeader:
      if (skip_in_range(c, 0x3C, 0x3F)) {
        leader_.push_back(static_cast<char>(c));
        end_run(text, sequence_start_, rows);
        return;
      }
      parse_ = Parse::CsiArgs;
      [[fallthrough]];
    case Parse::CsiArgs:
      if (skip_in_range(c, '0', '9') || c == ':' || c == ';') {
        params_.push_back(static_cast<char>(c));
        return;
      }
      parse_ = Parse::CsiIntermediates;
      [[fallthrough]];
    case Parse::CsiIntermediates:
      if (skip_in_range(c, 0x20, 0x2F)) {
        intermediates_ = true;
        end_run(text, sequence_start_, rows);
        return;
      }
      if (skip_in_range(c, 0x40, 0x7E)) csi_final(text, pos, rows);
      else end_run(text, sequence_start_, rows);  // malformed: dropped
      parse_ = Parse::Ground;
      return;
    case Parse::String:
    case Parse::Ground: return;
  }
}

void ScrollOffSkip::escape_byte(std::string_view text, std::size_t pos, int rows) {
  auto c = static_cast<unsigned char>(text[pos]);
  if (c == '[') {
    intermediates_ = false;  // the parser forgets those of the escape
    parse_ = Parse::CsiLeader;
    return;
  }
  end_run(text, sequence_start_, rows);
  if (c == 'P' || c == ']') {
    parse_ = Parse::String;
  } else if (skip_in_range(c, 0x20, 0x2F)) {
    intermediates_ = true;
  } else if (!intermediates_ && skip_in_range(c, 0x40, 0x5F)) {
    parse_ = Parse::Ground;  // a C1 control
  } else if (skip_in_range(c, 0x30, 0x7E)) {
    if (!intermediates_ && c == 'c') {  // full reset
      region_top_ = 0;
      region_bottom_ = -1;
      region_unknown_ = false;
      margin_mode_ = false;
      margins_set_ = false;
    }
    parse_ = Parse::Ground;
  }
  // Anything else leaves the parser waiting in the escape.
}

void ScrollOffSkip::csi_final(std::string_view text, std::size_t pos, int rows) {
  const char final_byte = text[pos];
  const bool bare = leader_.empty() && !intermediates_;
  if (bare && !acted_inside_ && in_run_ && (final_byte == 'm' || final_byte == 'K')) {
    if (final_byte == 'm') colours_.emplace_back(sequence_start_, pos + 1 - sequence_start_);
    return;  // the run goes on
  }
  end_run(text, sequence_start_, rows);
  if (bare && final_byte == 'r') set_region(rows);
  if (bare && final_byte == 's' && params_.find_first_of("0123456789") != std::string::npos) margins_set_ = true;
  if (leader_ == "?" && !intermediates_ && (final_byte == 'h' || final_byte == 'l')) {
    auto args = arguments(params_);
    if (!args) {
      if (final_byte == 'h') margin_mode_ = true;
      return;
    }
    for (std::size_t i = 0; i < args->size(); ++i) {
      if ((*args)[i] != 69) continue;
      if (final_byte == 'h') margin_mode_ = true;
      else if (i == 0) margin_mode_ = false;
    }
  }
}

// The emulator's arithmetic for a new top and bottom margin.
void ScrollOffSkip::set_region(int rows) {
  auto args = arguments(params_);
  if (!args) {
    region_unknown_ = true;
    return;
  }
  region_unknown_ = false;
  long top = (*args)[0].value_or(1) - 1;
  top = std::clamp<long>(top, 0, rows);
  long bottom = args->size() < 2 || !(*args)[1] ? -1 : *(*args)[1];
  bottom = std::max<long>(bottom, -1);
  if (top == 0 && bottom == rows) bottom = -1;
  else bottom = std::min<long>(bottom, rows);
  if ((bottom > -1 ? bottom : rows) <= top) {
    top = 0;
    bottom = -1;
  }
  region_top_ = top;
  region_bottom_ = bottom;
}

bool ScrollOffSkip::region_is_whole(int rows) const {
  return !region_unknown_ && region_top_ == 0 && (region_bottom_ == -1 || region_bottom_ == rows) &&
         (!margin_mode_ || !margins_set_);
}

}  // namespace zuvo::terminals
