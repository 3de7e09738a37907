/*
 * Looks for a running process by name: tazuli_running() walks the process table, gathers up to
 * three names for each process through names_of() and stops at the first match. The wanted name is
 * read from the environment on each call.
 */
#include "dictation/other_program.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/proc.hpp"

namespace zuvo::dictation {

namespace {

// "/usr/bin/tool" gives "tool"; a path without a slash is returned whole.
std::string base_name(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> names_of(const platform::ProcessInfo& process) {
  // The kernel's name is cut at 15 bytes: a cut one could match a name it only begins.
  std::vector<std::string> names;
  if (process.name.size() < 15) names.push_back(process.name);
  std::string proc = "/proc/" + std::to_string(process.pid);
  std::error_code error;
  // With the error code a process that has just ended, or whose link may not be read, merely lacks
  // this name instead of throwing.
  auto exe = std::filesystem::read_symlink(proc + "/exe", error);
  if (!error) names.push_back(base_name(exe.string()));
  std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
  std::string argv0;
  // Arguments in cmdline are separated by NUL bytes, so this reads just the first; the file is
  // empty for kernel threads.
  if (std::getline(cmdline, argv0, '\0') && !argv0.empty()) names.push_back(base_name(argv0));
  return names;
}

}  // namespace

std::string tazuli_process_name() {
  const char* value = std::getenv("ZUVO_TAZULI_PROCESS");
  if (value && is_valid_utf8(value) && !is_blank(value)) return value;
  return "tazuli.exe";
}

bool names_match_process(const std::vector<std::string>& names, std::string_view wanted) {
  for (const auto& name : names) {
    if (ascii_iequal(repair_utf8(name), wanted)) return true;
  }
  return false;
}

bool tazuli_running() {
  std::string wanted = tazuli_process_name();
  for (const auto& [pid, process] : platform::read_process_table()) {
    if (names_match_process(names_of(process), wanted)) return true;
  }
  return false;
}

}  // namespace zuvo::dictation
