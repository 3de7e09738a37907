/*
 * Picks a Node.js by running candidates with --version, one after another, and judging the text
 * they print. find_node reads the environment and passes it to node_candidates, which builds an
 * ordered list; choose_node walks that list, calling node_version to run a program and
 * node_major_version to read its number. Failures on the way are empty optionals, and only
 * choose_node turns them into a problem text for the user. No result is kept between calls, so a
 * new search runs the programs again.
 */
#include "exthost/node_probe.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "common/json_optional.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/program_lookup.hpp"
#include "platform/spawn.hpp"

namespace zuvo::exthost {

namespace {

constexpr auto kProbePoll = std::chrono::milliseconds(20);
// A version is a few bytes; more than this is not Node.js answering.
constexpr std::size_t kMaxVersionOutput = 4096;
constexpr std::string_view kDownloadSite = "nodejs.org";

// Copies the value, since the pointer from getenv may not survive a later change of the
// environment. An unset variable gives none, one set to nothing an empty string.
std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// What the ended probe wrote, read until its end or until nothing more comes at once: a
// descendant that kept the pipe open must not hold the search.
std::optional<std::string> read_ended_output(int fd) {
  std::string out;
  char buffer[512];
  // The size is checked before a read of up to 512 bytes, so the result can pass 4096 bytes but
  // not 4096 + 512 = 4608.
  while (out.size() <= kMaxVersionOutput) {
    pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
    int ready = ::poll(&readable, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    // Silence for 100 ms or a poll error ends the reading but keeps what has come so far; a failed
    // read below discards it.
    if (ready <= 0) break;
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const NodeProbe& probe) {
  out = nlohmann::ordered_json::object();
  out["path"] = or_null(probe.path);
  out["version"] = or_null(probe.version);
  out["problem"] = or_null(probe.problem);
}

std::optional<std::string> node_version(const std::filesystem::path& program) {
  auto spawned = platform::spawn_piped({.program = program.string(),
                                        .path = program.string(),
                                        .args = {"--version"},
                                        .env = platform::current_environment(),
                                        .pipe_stdin = false,
                                        .pipe_stderr = false});
  if (!spawned) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + kVersionProbeLimit;
  bool ended = false;
  // The exit check comes before the clock, so a program that ends during the last sleep still
  // counts as ended.
  while (!(ended = platform::child_exited(spawned->pid)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kProbePoll);
  }
  // Stays none when the deadline passes, so a program that hangs is treated like one that did not
  // start. The pid is reaped last because the calls before it still need it.
  std::optional<std::string> output;
  if (ended) output = read_ended_output(spawned->stdout_fd.get());
  // Whatever it left running in its session goes with it.
  platform::kill_session_tree(spawned->pid);
  (void)platform::wait_child_exit(spawned->pid);
  (void)platform::reap_child(spawned->pid);
  if (!output || !is_valid_utf8(*output)) return std::nullopt;
  auto text = std::string(trim_ascii_space(*output));
  if (text.empty() || text.front() != 'v') return std::nullopt;
  return text;
}

std::optional<std::uint32_t> node_major_version(std::string_view version) {
  while (version.starts_with('v')) version.remove_prefix(1);
  // Without a "." find gives npos and substr keeps the whole text, so "v20" and "v20.11.1" both
  // leave "20".
  auto major = version.substr(0, version.find('.'));
  // from_chars accepts no plus sign, so it is dropped by hand.
  if (major.starts_with('+')) major.remove_prefix(1);
  if (major.empty()) return std::nullopt;
  std::uint32_t number = 0;
  auto [end, error] = std::from_chars(major.data(), major.data() + major.size(), number);
  // from_chars stops at the first character that is no digit, so the end is compared too: "20-rc"
  // would otherwise read as 20. A number past 32 bits arrives as an error.
  if (error != std::errc() || end != major.data() + major.size()) return std::nullopt;
  return number;
}

std::vector<std::filesystem::path> node_candidates(std::optional<std::string_view> node_path,
                                                   std::optional<std::string_view> zuvo_node,
                                                   std::string_view path_list) {
  std::vector<std::filesystem::path> out;
  if (node_path) {
    auto trimmed = trimmed_text(*node_path);
    if (!trimmed.empty()) out.emplace_back(trimmed);
  }
  if (zuvo_node && !zuvo_node->empty()) out.emplace_back(*zuvo_node);
  for (const auto& folder : platform::path_folders(path_list)) out.push_back(folder / "node");
  out.emplace_back("/usr/local/bin/node");
  out.emplace_back("/usr/bin/node");
  return out;
}

NodeProbe choose_node(const std::vector<std::filesystem::path>& candidates) {
  std::optional<NodeProbe> too_old;
  for (const auto& candidate : candidates) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; such a candidate
    // is skipped without starting a process.
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    auto version = node_version(candidate);
    if (!version) continue;
    auto major = node_major_version(*version);
    if (major && *major >= kMinNodeMajor) return {candidate.string(), *version, std::nullopt};
    // Only the first unsuitable program is remembered, and the search goes on: v18, v16, v22 gives
    // v22, while v18, v16 reports v18. A version with no readable major number lands here as well.
    if (!too_old) {
      too_old = NodeProbe{candidate.string(), *version,
                          fmt::format("Extensions need Node.js {} or newer; {} is {}. Install a current Node.js from {}, "
                                      "or set extensions.nodePath.",
                                      kMinNodeMajor, candidate.string(), *version, kDownloadSite)};
    }
  }
  if (too_old) return *too_old;
  return {std::nullopt, std::nullopt,
          fmt::format("Extensions run on Node.js, which was not found. Install Node.js from {} (or set "
                      "extensions.nodePath) and restart the extension host.",
                      kDownloadSite)};
}

NodeProbe find_node(std::optional<std::string_view> node_path) {
  auto zuvo_node = env_value("ZUVO_NODE");
  auto path_list = env_value("PATH").value_or("");
  return choose_node(node_candidates(node_path, zuvo_node, path_list));
}

}  // namespace zuvo::exthost
