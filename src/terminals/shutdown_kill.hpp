// The program's exit for terminals: nothing a terminal started may outlive the program.
#pragma once

#include <vector>

#include "platform/proc.hpp"
#include "terminals/registry.hpp"

namespace zuvo::terminals {

// Records the descendants of every running program, then kills every program and its process
// session. The records are for `kill_survivors` once the other sessions have been stopped.
std::vector<platform::ProcessRecord> kill_all_terminals(TerminalRegistry& registry);

}  // namespace zuvo::terminals
