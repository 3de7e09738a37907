/*
 * Shortens an overlong replay to roughly its last kReplayKept bytes, cutting where a reader can
 * start: after a line feed, else at an ESC, else at a character boundary.
 */
#include "terminals/replay.hpp"

namespace zuvo::terminals {

namespace {
constexpr std::size_t kCutSearch = 4096;

bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

bool replay_trim(std::string& replay) {
  if (replay.size() <= kReplayLimit) return false;
  std::size_t start = replay.size() - kReplayKept;
  while (start < replay.size() && continuation_byte(replay[start])) ++start;
  std::size_t cut = start;
  // Bounds the extra loss: a line feed or ESC farther on is ignored.
  std::size_t search_end = std::min(replay.size(), start + kCutSearch);
  auto line_feed = replay.find('\n', start);
  if (line_feed != std::string::npos && line_feed < search_end) {
    cut = line_feed + 1;
  } else if (auto esc = replay.find('\x1b', start); esc != std::string::npos && esc < search_end) {
    cut = esc;
  }
  replay.erase(0, cut);
  return true;
}

}  // namespace zuvo::terminals
