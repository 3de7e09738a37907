// Installing a skill folder into the user's skills folder and removing one from there.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/command_error.hpp"
#include "common/try.hpp"
#include "plugins/skills.hpp"

namespace zuvo::plugins {

// Copies the folder under its own name into `skills_dir`; an existing name is refused, never
// replaced. Answers the copy's record.
Result<SkillRecord> install_skill_folder(std::string_view path, const std::filesystem::path& skills_dir);

// Deletes `dir` when, made canonical, it is a direct child of the canonical skills folder.
Status remove_skill_folder(std::string_view dir, const std::filesystem::path& skills_dir);

}  // namespace zuvo::plugins
