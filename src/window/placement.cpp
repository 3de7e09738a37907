/*
 * Chooses the opening rectangle by falling through sources in order: a requested monitor, the
 * saved bounds, the primary monitor, and last a default size without a position. Monitors and
 * saved bounds arrive in physical pixels and are compared as such; only the finished result is
 * divided by a monitor's scale to become logical. The two searches give a none value when they
 * find nothing, and that is what moves choose_placement on to its next source.
 */
#include "window/placement.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace zuvo::window {

namespace {

std::string trimmed_lower(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n\v\f");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n\v\f");
  std::string out(text.substr(begin, end - begin + 1));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// 90 % of the monitor's logical size, at most 1440 x 900, centred on it.
Placement centred_on(const Monitor& monitor) {
  // A 3840 x 2160 monitor at scale 2 is 1920 x 1080 logical. 90 % would be 1728 x 972, so the caps
  // give 1440 x 900, placed 240 and 90 in from the monitor's corner.
  double logical_width = monitor.width / monitor.scale;
  double logical_height = monitor.height / monitor.scale;
  double width = std::min(logical_width * 0.9, kDefaultWidth);
  double height = std::min(logical_height * 0.9, kDefaultHeight);
  return {(logical_width - width) / 2 + monitor.x / monitor.scale,
          (logical_height - height) / 2 + monitor.y / monitor.scale, width, height, false};
}

// The length two spans share; negative when a gap lies between them. The 64-bit arguments keep
// start plus a 32-bit unsigned length from overflowing.
std::int64_t overlap(std::int64_t a_start, std::int64_t a_length, std::int64_t b_start, std::int64_t b_length) {
  return std::min(a_start + a_length, b_start + b_length) - std::max(a_start, b_start);
}

std::optional<Placement> restored(std::span<const Monitor> monitors, const WindowBounds& saved) {
  std::optional<std::size_t> best;
  std::int64_t best_area = 0, best_w = 0, best_h = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    std::int64_t w = overlap(saved.x, saved.width, m.x, m.width);
    std::int64_t h = overlap(saved.y, saved.height, m.y, m.height);
    // Two negative extents would multiply to a positive area; count only true overlaps.
    std::int64_t area = (w > 0 && h > 0) ? w * h : 0;
    // The first monitor is taken even with area 0, so the minimum is tested after the loop.
    if (!best || area >= best_area) {  // on equal areas the later monitor wins
      best = i;
      best_area = area;
      best_w = w;
      best_h = h;
    }
  }
  // A 200 x 100 overlap is exactly 20000 and still restores; 199 x 100 does not.
  if (!best || best_w <= 0 || best_h <= 0 || best_area < kMinRestoreOverlap) return std::nullopt;
  // The scale is that of the monitor with the largest overlap. Nothing is clamped, so a window
  // that hung partly off the monitor returns that way.
  double scale = monitors[*best].scale;
  return Placement{saved.x / scale, saved.y / scale, saved.width / scale, saved.height / scale, saved.maximized};
}

}  // namespace

// "secondary" means the first monitor in list order that is not primary. Numbers count from 1 in
// the same order, and the result is a zero-based index.
std::optional<std::size_t> select_monitor(std::span<const Monitor> monitors, std::string_view request) {
  std::string word = trimmed_lower(request);
  if (word == "primary" || word == "secondary") {
    bool want_primary = word == "primary";
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      if (monitors[i].primary == want_primary) return i;
    }
    return std::nullopt;
  }
  std::string_view digits = word;
  // from_chars accepts no plus sign, so one is removed here: "+2" gives index 1, while "++2"
  // selects nothing.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::size_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The number must use up the whole word, so "2x" is refused, as is a value too large for size_t.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (number == 0 || number > monitors.size()) return std::nullopt;
  return number - 1;
}

Placement choose_placement(std::span<const Monitor> monitors, std::optional<std::string_view> monitor_request,
                           const std::optional<WindowBounds>& saved) {
  if (monitor_request) {
    // A request that selects nothing is not an error; the saved bounds get their turn. One that
    // does select also sets aside the saved maximised state.
    if (auto chosen = select_monitor(monitors, *monitor_request)) return centred_on(monitors[*chosen]);
  }
  if (saved && !monitors.empty()) {
    if (auto place = restored(monitors, *saved)) return *place;
  }
  for (const Monitor& monitor : monitors) {
    if (monitor.primary) return centred_on(monitor);
  }
  return {std::nullopt, std::nullopt, kDefaultWidth, kDefaultHeight, false};
}

}  // namespace zuvo::window
