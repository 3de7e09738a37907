#include "plugins/skills.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/dir_stream.hpp"
#include "plugins/file_read.hpp"
#include "plugins/listing.hpp"
#include "plugins/text_rules.hpp"
#include "platform/open_beneath.hpp"

namespace zuvo::plugins {

namespace {

constexpr std::uintmax_t kSkillFileMaxBytes = 262'144;
constexpr std::size_t kSkillsPerScope = 500;
constexpr std::size_t kNameMaxBytes = 64;
constexpr std::size_t kDescriptionMaxChars = 1024;
constexpr std::size_t kBodyMaxChars = 20'000;
constexpr std::uint32_t kFileCountStop = 1000;

std::string_view trim_white(std::string_view text) {
  auto begins_space = [&](std::size_t at) { auto d = decode_utf8_at(text, at); return std::pair{d.valid && is_unicode_space(d.code), d.length}; };
  while (!text.empty()) {
    auto [space, length] = begins_space(0);
    if (!space) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto [space, length] = begins_space(start);
    if (!space) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// Lines up to and including their line feed; the last may lack one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string_view strip_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string first_value(const FrontMatter& matter, std::string_view key) {
  for (const auto& [k, v] : matter.pairs) {
    if (k == key) return v;
  }
  return {};
}

bool is_skill_name(std::string_view name) {
  if (name.empty() || name.size() > kNameMaxBytes) return false;
  for (char32_t c : code_points(name)) {
    if (is_unicode_space(c) || is_control(c)) return false;
  }
  return true;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const SkillRecord& record) {
  out = nlohmann::ordered_json::object();
  out["name"] = record.name;
  out["description"] = record.description;
  out["source"] = record.source;
  out["pluginId"] = record.plugin_id ? nlohmann::ordered_json(*record.plugin_id) : nlohmann::ordered_json(nullptr);
  out["path"] = record.path;
  out["dir"] = record.dir;
  out["body"] = record.body;
  out["truncated"] = record.truncated;
  out["files"] = record.files;
}

FrontMatter parse_front_matter(std::string_view text) {
  auto lines = split_lines(text);
  if (lines.empty() || trim_white(lines[0]) != "---") return {{}, std::string(text)};
  FrontMatter matter;
  struct Block {
    std::string key;
    bool folded = false;
    std::vector<std::string> lines;
  };
  std::optional<Block> block;
  auto close_block = [&] {
    if (!block) return;
    std::string joined;
    for (std::size_t i = 0; i < block->lines.size(); ++i) {
      if (i > 0) joined += block->folded ? " " : "\n";
      joined += block->lines[i];
    }
    matter.pairs.emplace_back(block->key, std::string(trim_white(joined)));
    block.reset();
  };
  std::size_t offset = lines[0].size();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    offset += lines[i].size();
    auto line = strip_line_end(lines[i]);
    if (trim_white(line) == "---") {
      close_block();
      auto body = text.substr(offset);
      while (!body.empty() && (body.front() == '\r' || body.front() == '\n')) body.remove_prefix(1);
      matter.body = std::string(body);
      return matter;
    }
    if (block) {
      if (line.empty() || line.front() == ' ' || line.front() == '\t' || trim_white(line).empty()) {
        block->lines.emplace_back(trim_white(line));
        continue;
      }
      close_block();
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos || line.front() == ' ') continue;
    std::string key(trim_white(line.substr(0, colon)));
    std::string_view value = trim_white(line.substr(colon + 1));
    if (value == "|" || value == ">" || value == "|-" || value == ">-") {
      block = Block{std::move(key), value.front() == '>', {}};
      continue;
    }
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    matter.pairs.emplace_back(std::move(key), std::string(value));
  }
  // Never closed: no front matter at all.
  return {{}, std::string(text)};
}

std::uint32_t count_skill_files(const std::filesystem::path& folder) {
  std::uint32_t count = 0;
  platform::UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return 0;
  std::vector<std::string> stack{""};
  while (!stack.empty()) {
    auto relative = std::move(stack.back());
    stack.pop_back();
    auto opened = platform::open_beneath(root.get(), relative, O_RDONLY | O_DIRECTORY);
    if (!opened) continue;
    platform::DirStream dir(::fdopendir(opened->get()));
    if (!dir) continue;
    int dir_fd = opened->release();
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      struct stat info {};
      if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        ++count;
      } else if (S_ISDIR(info.st_mode)) {
        stack.push_back(relative.empty() ? std::string(name) : relative + "/" + std::string(name));
      } else if (!S_ISLNK(info.st_mode)) {
        ++count;
      }
      if (count > kFileCountStop) return count;
    }
  }
  return count;
}

std::optional<SkillRecord> read_skill_md(const std::filesystem::path& folder, std::string_view source,
                                         const std::optional<std::string>& plugin_id) {
  auto path = folder / "SKILL.md";
  auto bytes = read_file_bounded(path, kSkillFileMaxBytes);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  std::string_view text = without_leading_boms(*bytes);
  auto matter = parse_front_matter(text);
  auto name = first_value(matter, "name");
  if (name.empty()) name = repair_utf8(folder.filename().string());
  if (!is_skill_name(name)) return std::nullopt;
  SkillRecord record;
  record.name = std::move(name);
  record.description = first_chars(first_value(matter, "description"), kDescriptionMaxChars);
  record.source = std::string(source);
  record.plugin_id = plugin_id;
  record.path = repair_utf8(path.string());
  record.dir = repair_utf8(folder.string());
  record.body = first_chars(matter.body, kBodyMaxChars);
  record.truncated = record.body.size() < matter.body.size();
  auto files = count_skill_files(folder);
  record.files = std::min(files > 0 ? files - 1 : 0, kFileCountStop);
  return record;
}

void collect_scope_skills(const std::filesystem::path& scope, std::string_view source,
                          const std::optional<std::string>& plugin_id, std::vector<SkillRecord>& out) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (std::filesystem::directory_iterator it(scope, error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    if (::stat(it->path().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end(),
            [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
  if (folders.size() > kSkillsPerScope) folders.resize(kSkillsPerScope);
  for (const auto& folder : folders) {
    if (auto record = read_skill_md(folder, source, plugin_id)) out.push_back(std::move(*record));
  }
}

std::vector<SkillRecord> list_skills(const PluginFolders& folders, const std::optional<std::filesystem::path>& workspace_root) {
  std::vector<SkillRecord> out;
  collect_scope_skills(folders.skills_dir, "user", std::nullopt, out);
  for (const auto& plugin : load_plugins(folders.plugins_dir)) {
    if (!plugin.manifest) continue;
    auto relative = plugin.manifest->contributes.skills.value_or("skills");
    if (!check_relative_path(relative)) continue;
    collect_scope_skills(join_relative(plugin.path, relative), "plugin", plugin.manifest->id, out);
  }
  if (workspace_root) collect_scope_skills(*workspace_root / ".zuvoforge" / "skills", "workspace", std::nullopt, out);
  return out;
}

}  // namespace zuvo::plugins
