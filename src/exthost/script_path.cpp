/*
 * Locates the host script from an environment override or from the executable's folder, which the
 * caller obtains from program_folder and passes in.
 */
#include "exthost/script_path.hpp"

#include <cstdlib>

namespace zuvo::exthost {

std::optional<std::filesystem::path> program_folder() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !executable.has_parent_path()) return std::nullopt;
  return executable.parent_path();
}

std::filesystem::path exthost_script_path(const std::optional<std::filesystem::path>& program_folder) {
  if (const char* chosen = std::getenv("ZUVO_EXTHOST_SCRIPT"); chosen && *chosen) return chosen;
  if (!program_folder) return std::filesystem::path("exthost") / "host.cjs";
  auto beside = *program_folder / "exthost" / "host.cjs";
  // Normalising works on the text alone: /opt/app/bin gives
  // /opt/app/share/zuvoforge/exthost/host.cjs.
  auto installed = (*program_folder / ".." / "share" / "zuvoforge" / "exthost" / "host.cjs").lexically_normal();
  // Receives lookup errors in place of an exception; an unreadable path then counts as absent.
  std::error_code error;
  if (std::filesystem::is_regular_file(beside, error)) return beside;
  if (std::filesystem::is_regular_file(installed, error)) return installed;
  return beside;
}

}  // namespace zuvo::exthost
