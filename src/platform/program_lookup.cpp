#include "platform/program_lookup.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace zuvo::platform {

namespace {

constexpr std::string_view kKnownShells[] = {"bash", "zsh", "fish", "sh", "pwsh"};

bool is_executable_file(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, X_OK) == 0;
}

// `folder` joined with `name` as std::filesystem::path's `/` joins them (no second separator after
// a trailing one), into `out`, whose room is kept from one folder to the next: a look-up runs on
// every program start, and a path object per folder costs more than the file checks.
void join_into(std::string& out, std::string_view folder, std::string_view name) {
  out.assign(folder);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
}

// A program given by path or by name on PATH.
bool program_exists(const std::string& program) {
  return program.find('/') != std::string::npos ? find_program_in(program, {}).has_value()
                                                : find_on_path(program).has_value();
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::optional<std::filesystem::path> find_program_in(std::string_view name,
                                                     const std::vector<std::filesystem::path>& folders) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::filesystem::path path(name);
    return is_executable_file(path.c_str()) ? std::optional(path) : std::nullopt;
  }
  std::string candidate;
  for (const auto& folder : folders) {
    join_into(candidate, folder.native(), name);
    if (is_executable_file(candidate.c_str())) return std::filesystem::path(std::move(candidate));
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_program_on(std::string_view name, std::string_view path_list) {
  if (name.empty() || name.find('/') != std::string_view::npos) return find_program_in(name, {});
  std::string candidate;
  std::size_t start = 0;
  for (;;) {
    auto end = path_list.find(':', start);
    auto entry = path_list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    join_into(candidate, entry.empty() ? std::string_view(".") : entry, name);
    if (is_executable_file(candidate.c_str())) return std::filesystem::path(std::move(candidate));
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

std::vector<std::filesystem::path> path_folders(std::string_view path_list) {
  std::vector<std::filesystem::path> folders;
  std::size_t start = 0;
  for (;;) {
    auto end = path_list.find(':', start);
    auto entry = path_list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    folders.emplace_back(entry.empty() ? std::string_view(".") : entry);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return folders;
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  return find_program_on(name, path);
}

std::string default_shell_program() {
  std::string shell = env_text("SHELL");
  if (!shell.empty() && program_exists(shell)) return shell;
  for (auto name : kKnownShells) {
    if (find_on_path(name)) return std::string(name);
  }
  return "/bin/sh";
}

std::vector<std::string> default_shell_args(std::string_view program) {
  auto name = std::filesystem::path(program).filename().string();
  if (name == "pwsh") return {"-NoLogo"};
  return {};
}

std::vector<std::string> available_shells() {
  std::vector<std::string> names;
  auto add = [&](std::string name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  std::string shell = env_text("SHELL");
  if (!shell.empty() && program_exists(shell)) add(std::filesystem::path(shell).filename().string());
  for (auto name : kKnownShells) {
    if (find_on_path(name)) add(std::string(name));
  }
  return names;
}

}  // namespace zuvo::platform
