// One terminal session's shared state in three separately locked parts. Lock order: output before
// screen; info is only ever taken alone.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "terminals/screen_model.hpp"
#include "terminals/terminal_event.hpp"
#include "terminals/terminal_info.hpp"

namespace zuvo::terminals {

struct TerminalOutput {
  std::string replay;
  std::optional<TerminalSink> attached;
  std::optional<TerminalSink> observer;  // set at creation only; attach and detach leave it alone
  bool replay_trimmed = false;
};

struct TerminalSession {
  TerminalSession(TerminalInfo initial, std::optional<TerminalSink> attached, std::optional<TerminalSink> observer)
      : info(std::move(initial)), screen(info.rows, info.cols) {
    output.attached = std::move(attached);
    output.observer = std::move(observer);
  }

  std::mutex info_lock;
  TerminalInfo info;
  std::mutex output_lock;
  TerminalOutput output;
  std::mutex screen_lock;
  ScreenModel screen;

  TerminalInfo info_copy() {
    std::lock_guard lock(info_lock);
    return info;
  }
};

}  // namespace zuvo::terminals
