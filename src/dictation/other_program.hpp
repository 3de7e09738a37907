// Whether the other dictation program (Tazuli) runs: a hotkey take without a key of our own is
// left to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuvo::dictation {

// ZUVO_TAZULI_PROCESS when it holds more than white space (unchanged), else "tazuli.exe".
std::string tazuli_process_name();

// True when one of a process's names (its executable's base name, argv[0]'s base name, the
// kernel's name when it is not cut) equals `wanted` in length and in ASCII letters without regard to case.
bool names_match_process(const std::vector<std::string>& names, std::string_view wanted);

bool tazuli_running();

}  // namespace zuvo::dictation
