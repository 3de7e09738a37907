/*
 * Remembers per name one found path with the PATH text it was found under, checks that file again
 * before each reuse, and falls back to a full search that rewrites or drops the entry.
 */
#include "platform/command_hash.hpp"

#include <cstdlib>

#include "platform/program_lookup.hpp"

namespace zuvo::platform {

std::optional<std::filesystem::path> CommandHash::find(std::string_view name, std::string_view path_list) {
  if (name.empty() || name.find('/') != std::string_view::npos) return find_program_on(name, path_list);
  std::optional<std::string> kept;
  {
    // The lock covers the map alone, not the file checks, so a slow disk does not hold up other
    // threads; two may search for one name at once, and the later result stays.
    std::lock_guard lock(mutex_);
    if (auto entry = entries_.find(std::string(name)); entry != entries_.end() && entry->second.path_list == path_list) {
      kept = entry->second.found;
    }
  }
  if (kept && is_executable_file(kept->c_str())) return std::filesystem::path(std::move(*kept));
  auto found = find_program_on(name, path_list);
  std::lock_guard lock(mutex_);
  if (found) {
    entries_.insert_or_assign(std::string(name), Entry{std::string(path_list), found->native()});
  } else {
    entries_.erase(std::string(name));
  }
  return found;
}

std::optional<std::filesystem::path> CommandHash::find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  return find(name, path);
}

}  // namespace zuvo::platform
