// Skills: folders with a SKILL.md from the user's skills folder, from installed plugins and from
// a trusted workspace, and the SKILL.md format (front matter, then the body).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugins/plugin_folders.hpp"

namespace zuvo::plugins {

struct SkillRecord {
  std::string name;
  std::string description;
  std::string source;
  std::optional<std::string> plugin_id;
  std::string path;
  std::string dir;
  std::string body;
  bool truncated = false;
  std::uint32_t files = 0;
};

// {name, description, source, pluginId, path, dir, body, truncated, files}.
void to_json(nlohmann::ordered_json& out, const SkillRecord& record);

struct FrontMatter {
  // The recorded pairs in order; empty when there is no closed front matter.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string body;
};

// Splits a SKILL.md text (byte-order marks already dropped) into its front matter and body.
FrontMatter parse_front_matter(std::string_view text);

// The files below the folder, links neither followed nor counted; stops once past 1000.
std::uint32_t count_skill_files(const std::filesystem::path& folder);

// The folder's skill, or none when its SKILL.md is missing, too large, not UTF-8 or names the
// skill badly.
std::optional<SkillRecord> read_skill_md(const std::filesystem::path& folder, std::string_view source,
                                         const std::optional<std::string>& plugin_id);

// The first 500 sub-folders of `scope` by name in byte order, each read as a skill.
void collect_scope_skills(const std::filesystem::path& scope, std::string_view source,
                          const std::optional<std::string>& plugin_id, std::vector<SkillRecord>& out);

// User skills, then each installed plugin's, then the trusted workspace's (`workspace_root`).
std::vector<SkillRecord> list_skills(const PluginFolders& folders, const std::optional<std::filesystem::path>& workspace_root);

}  // namespace zuvo::plugins
