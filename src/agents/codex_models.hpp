// What a Codex chat offers (models, efforts, sandbox), built from Codex's own "config.toml" and
// "models_cache.json"; it stands where a stream-json agent's initialize answer stands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::agents {

struct CodexModelEntry {
  std::string slug;
  std::string display_name;
  std::string description;
  std::vector<std::string> efforts;
  std::int64_t priority = 0;
};

// {"commands": [], "effort": ..., "models": [...], "sandbox": ...}; never fails: missing or damaged
// files leave their part out.
nlohmann::json codex_models(const std::optional<std::filesystem::path>& codex_home);

// The text value of a top-level key found by scanning lines up to the first table header.
std::optional<std::string> toml_top_value(std::string_view config, std::string_view key);
// The usable entries of the cache's "models" array, in file order.
std::vector<CodexModelEntry> codex_models_parse(const nlohmann::json& models);
// The known effort names of one entry's "supported_reasoning_levels".
std::vector<std::string> codex_effort_levels(const nlohmann::json& levels);

}  // namespace zuvo::agents
