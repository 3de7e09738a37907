#include "agents/codex_models.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>

#include "agents/agent_modes.hpp"
#include "chat_files/model_name.hpp"
#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::agents {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 3> kSandboxes = {"read-only", "workspace-write", "danger-full-access"};

std::optional<std::string> read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool letters_and_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

std::string field_text(const json& value, const char* key) {
  auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<std::string> toml_top_value(std::string_view config, std::string_view key) {
  while (!config.empty()) {
    auto end = config.find('\n');
    auto line = trim_ascii_space(config.substr(0, end));
    config.remove_prefix(end == std::string_view::npos ? config.size() : end + 1);
    if (line.starts_with("[")) return std::nullopt;
    if (!line.starts_with(key)) continue;
    auto rest = trim_ascii_space(line.substr(key.size()));
    if (!rest.starts_with("=")) continue;
    auto value = rest.substr(1);
    value = trim_ascii_space(value.substr(0, value.find('#')));
    while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
    return std::string(value);
  }
  return std::nullopt;
}

std::vector<std::string> codex_effort_levels(const json& levels) {
  std::vector<std::string> efforts;
  if (!levels.is_array()) return efforts;
  for (const auto& level : levels) {
    if (!level.is_object()) continue;
    auto effort = field_text(level, "effort");
    if (reasoning_effort_from_name(effort)) efforts.push_back(effort);
  }
  return efforts;
}

std::vector<CodexModelEntry> codex_models_parse(const json& models) {
  std::vector<CodexModelEntry> entries;
  if (!models.is_array()) return entries;
  for (const auto& model : models) {
    if (!model.is_object() || field_text(model, "visibility") != "list") continue;
    CodexModelEntry entry;
    entry.slug = field_text(model, "slug");
    if (entry.slug.empty()) continue;
    entry.display_name = field_text(model, "display_name");
    if (entry.display_name.empty()) entry.display_name = entry.slug;
    entry.description = field_text(model, "description");
    if (auto levels = model.find("supported_reasoning_levels"); levels != model.end()) {
      entry.efforts = codex_effort_levels(*levels);
    }
    entry.priority = std::numeric_limits<std::int64_t>::max();
    if (auto priority = model.find("priority"); priority != model.end() && priority->is_number_integer()) {
      if (!priority->is_number_unsigned() || priority->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
        entry.priority = priority->get<std::int64_t>();
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

json codex_models(const std::optional<std::filesystem::path>& codex_home) {
  std::string config;
  std::vector<CodexModelEntry> entries;
  if (codex_home) {
    auto text = read_text(*codex_home / "config.toml");
    if (text && is_valid_utf8(*text)) config = std::move(*text);
    if (auto cache = read_text(*codex_home / "models_cache.json")) {
      auto parsed = json_parse_bounded(*cache);
      if (parsed && parsed->is_object()) {
        if (auto models = parsed->find("models"); models != parsed->end()) entries = codex_models_parse(*models);
      }
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.priority < b.priority; });

  auto configured = toml_top_value(config, "model");
  if (configured && !chat_files::valid_model_name(*configured)) configured.reset();
  json models = json::array();
  if (configured) {
    auto match = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.slug == *configured; });
    models.push_back({{"value", "default"},
                      {"displayName", "Default"},
                      {"description", (match != entries.end() ? match->display_name : *configured) +
                                          " \u00B7 the model your Codex config sets"},
                      {"supportedEffortLevels", match != entries.end() ? json(match->efforts) : json(nullptr)}});
  } else {
    models.push_back({{"value", "default"},
                      {"displayName", "Default"},
                      {"description", "Default model \u00B7 the one Codex picks"}});
  }
  for (const auto& entry : entries) {
    models.push_back({{"value", entry.slug},
                      {"displayName", entry.display_name},
                      {"description", entry.description.empty() ? entry.display_name
                                                                : entry.display_name + " \u00B7 " + entry.description},
                      {"supportedEffortLevels", json(entry.efforts)}});
  }
  auto sandbox = toml_top_value(config, "sandbox_mode");
  bool known_sandbox = sandbox && std::find(kSandboxes.begin(), kSandboxes.end(), *sandbox) != kSandboxes.end();
  auto effort = toml_top_value(config, "model_reasoning_effort");
  return {{"commands", json::array()},
          {"effort", effort && letters_and_digits(*effort) ? json(*effort) : json(nullptr)},
          {"models", std::move(models)},
          {"sandbox", known_sandbox ? json(*sandbox) : json(nullptr)}};
}

}  // namespace zuvo::agents
