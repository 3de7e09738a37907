// A plugin's manifest: its records, the one reader that tests it whole, and its written form.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "common/try.hpp"
#include "plugins/action.hpp"

namespace zuvo::plugins {

struct CommandContribution {
  std::string id;
  std::string title;
  std::optional<std::string> category;
  std::optional<std::string> keybinding;
  Action action;
};

struct ViewItem {
  std::string label;
  std::optional<std::string> description;
  std::string command;
};

struct ViewContribution {
  std::string id;
  std::string title;
  std::optional<std::string> icon;
  std::vector<ViewItem> items;
  std::optional<std::string> description;
};

struct PaneContribution {
  std::string id;
  std::string title;
  std::string html;
};

struct Contributes {
  std::vector<CommandContribution> commands;
  std::vector<ViewContribution> views;
  std::vector<PaneContribution> panes;
  std::optional<std::string> skills;
};

struct Manifest {
  std::string id;
  std::string name;
  std::string version;
  std::optional<std::string> publisher;
  std::optional<std::string> description;
  std::optional<std::string> icon;
  Contributes contributes;
};

inline constexpr std::uintmax_t kManifestMaxBytes = 262'144;

// Reads `folder`/zuvoforge-plugin.json and tests it whole; the first fault is the answer
// (NotFound, InvalidInput or Io). Nothing is cached and nothing is written.
Result<Manifest> read_manifest(const std::filesystem::path& folder);

// Only the records of the text, without the rules that follow them (for tests of the reader).
std::expected<Manifest, std::string> parse_manifest_records(std::string_view text);

// Every field in declaration order, absent values as null and lists as arrays.
void to_json(nlohmann::ordered_json& out, const Manifest& manifest);

}  // namespace zuvo::plugins
