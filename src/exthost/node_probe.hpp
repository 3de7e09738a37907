// Finding the Node.js that runs the extension host: the user's choice, ZUVO_NODE, every "node" of
// PATH, then the usual install places; the first whose major version is 20 or more wins. The
// program ships no Node.js of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::exthost {

inline constexpr std::uint32_t kMinNodeMajor = 20;
inline constexpr auto kVersionProbeLimit = std::chrono::seconds(5);

// The answer of exthost_node: each member a string or null.
struct NodeProbe {
  std::optional<std::string> path;
  std::optional<std::string> version;
  std::optional<std::string> problem;
};

// {path, version, problem}, in that order.
void to_json(nlohmann::ordered_json& out, const NodeProbe& probe);

// What `program --version` printed, trimmed, when it starts, ends within 5 s and prints a text
// that begins with "v"; nothing otherwise. Blocks.
std::optional<std::string> node_version(const std::filesystem::path& program);

// The major version of a version text: every leading "v" dropped, the text before the first ".",
// read as an unsigned 32-bit decimal number (an optional "+" first); none when it does not read.
std::optional<std::uint32_t> node_major_version(std::string_view version);

// The candidates in order, duplicates kept: `node_path` trimmed (when not blank), `zuvo_node`
// (when not empty), "node" in every folder of `path_list`, /usr/local/bin/node, /usr/bin/node.
std::vector<std::filesystem::path> node_candidates(std::optional<std::string_view> node_path,
                                                   std::optional<std::string_view> zuvo_node,
                                                   std::string_view path_list);

// The first candidate of major version 20 or more; else the first that ran, with the too-old
// problem; else the not-found problem. Never fails; blocks while it probes.
NodeProbe choose_node(const std::vector<std::filesystem::path>& candidates);

// choose_node over the candidates of this process's ZUVO_NODE and PATH.
NodeProbe find_node(std::optional<std::string_view> node_path);

}  // namespace zuvo::exthost
