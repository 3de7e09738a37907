// The language servers this program knows, the programs that provide each of them, and the record
// the front end gets for one of them.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::lsp {

struct ServerCandidate {
  std::string_view program;  // a file name searched in each folder
  std::span<const std::string_view> args;
};

struct CatalogueEntry {
  std::string_view id;  // the front end's `serverId`
  std::string_view name;
  std::span<const std::string_view> languages;
  std::span<const ServerCandidate> candidates;  // in order of preference
  std::string_view install_hint;
  // Servers installed as npm packages may come with the project, in its node_modules/.bin.
  bool search_node_modules = false;
};

// typescript, rust, python, go, cpp, in that order.
std::span<const CatalogueEntry> catalogue();
const CatalogueEntry* catalogue_entry(std::string_view id);

// One catalogue entry with the program found for it, if any.
struct LspServer {
  std::string id;
  std::string name;
  std::vector<std::string> languages;
  std::optional<std::filesystem::path> command;
  std::vector<std::string> args;  // the found candidate's; empty when none was found
  std::string install_hint;
};

// {id, name, languages, command, args, installHint}, in that order.
void to_json(nlohmann::ordered_json& out, const LspServer& server);

}  // namespace zuvo::lsp
