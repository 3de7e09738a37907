// Whether a process has ended, read through the platform's /proc reader: a process that exits
// while its stat file is read counts as ended instead of failing the read.
#pragma once

#include <sys/types.h>

#include "platform/proc.hpp"

namespace zuvo::testing {

// Gone, or a zombie (or dead) waiting for whoever adopted it.
inline bool process_ended(pid_t pid) {
  auto process = platform::read_process(pid);
  return !process || process->state == 'Z' || process->state == 'X';
}

}  // namespace zuvo::testing
