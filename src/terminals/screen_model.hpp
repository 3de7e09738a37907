// The terminal-screen model of a session: libvterm with UTF-8, the alternate screen and no
// scrollback, plus the input modes it cannot report. Not thread-safe: the session's screen lock
// guards it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "terminals/input_modes.hpp"
#include "terminals/scroll_off_skip.hpp"
#include "terminals/vterm_guard.hpp"

struct VTerm;
struct VTermScreen;

namespace zuvo::terminals {

struct ScreenCell {
  std::u32string text;  // empty for a blank cell
  int width = 1;        // 2 for a wide character; its second half is reported with width 0
  bool italic = false;
};

class ScreenModel {
 public:
  ScreenModel(std::uint16_t rows, std::uint16_t cols);
  ~ScreenModel();
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Feeds output; answers what the emulator would reply to queries in it (cursor position,
  // device attributes), for the caller to send when no pane answers them.
  std::string feed(std::string_view text);
  void resize(std::uint16_t rows, std::uint16_t cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  ScreenCell cell(int row, int col) const;
  // (row, column), or none when the program hid the cursor.
  std::optional<std::pair<int, int>> cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_; }
  const InputModes& modes() const { return modes_; }

  // libvterm callbacks.
  static int on_termprop_entry(int prop, void* value, void* self);

 private:
  static void on_output(const char* bytes, std::size_t len, void* self);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int cols_;
  bool cursor_visible_ = true;
  bool alternate_ = false;
  InputModes modes_;
  std::string replies_;
  ScrollOffSkip skip_;
  std::string shortened_;
  VtermGuard vterm_guard_;
  std::string guarded_;
};

}  // namespace zuvo::terminals
