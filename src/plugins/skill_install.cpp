#include "plugins/skill_install.hpp"

#include <sys/stat.h>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "filesystem/remove_path.hpp"
#include "plugins/copy_folder.hpp"
#include "plugins/listing.hpp"

namespace zuvo::plugins {

namespace {

bool is_skill_folder_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Result<SkillRecord> install_skill_folder(std::string_view path, const std::filesystem::path& skills_dir) {
  std::error_code error;
  auto source = path.empty() ? std::filesystem::path() : std::filesystem::canonical(std::string(path), error);
  if (path.empty() || error) return fail(CommandError::not_found(std::string(path)));
  auto first = read_skill_md(source, "user", std::nullopt);
  if (!first) {
    return fail(CommandError::invalid_input("choose a folder with a SKILL.md (at most 256 KB) whose name has no spaces"));
  }
  auto name = repair_utf8(source.filename().string());
  if (!is_skill_folder_name(name)) return fail(CommandError::invalid_input(quoted_text(name) + " cannot be used as a skill folder name"));
  std::filesystem::create_directories(skills_dir, error);
  if (error) return fail(CommandError::io(error));
  auto destination = skills_dir / name;
  struct stat info {};
  if (::lstat(destination.c_str(), &info) == 0) return fail(CommandError::already_exists("a skill folder named " + name));
  if (auto copied = copy_plugin_folder(source, destination); !copied) {
    (void)filesystem::remove_path(destination);
    return fail(copied.error());
  }
  auto installed = read_skill_md(destination, "user", std::nullopt);
  if (!installed) return fail(CommandError::internal(first->name + " could not be read after copying"));
  return std::move(*installed);
}

Status remove_skill_folder(std::string_view dir, const std::filesystem::path& skills_dir) {
  std::error_code error;
  auto skills = std::filesystem::canonical(skills_dir, error);
  if (error) return fail(CommandError::io(error));
  auto target = dir.empty() ? std::filesystem::path() : std::filesystem::canonical(std::string(dir), error);
  if (dir.empty() || error) return fail(CommandError::not_found(std::string(dir)));
  if (!target.has_parent_path() || target.parent_path() != skills || target == skills) {
    return fail(CommandError::invalid_input("only skills in ZUVOFORGE's own skills folder can be removed here"));
  }
  if (auto removed = filesystem::remove_path(target); !removed) return fail(removed.error());
  return {};
}

}  // namespace zuvo::plugins
