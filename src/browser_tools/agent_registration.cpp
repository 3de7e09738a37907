/*
 * Decides whether one agent launch gets the browser tools and, when it does, registers a fresh
 * token and builds the arguments that point the agent program at the loopback endpoint.
 * agent_browser_mcp_config registers only as its last step, so a launch turned down earlier leaves
 * no registration behind. The token itself goes neither into the arguments nor into the
 * tool-server file: both name the environment variable, and agent_browser_env supplies its value.
 * The file depends on the port alone, so launches on one port share it, and the clean-up
 * recognises its own instance's file by that port.
 */
#include "browser_tools/agent_registration.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "db/settings_store.hpp"
#include "platform/random.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::browser_tools {

namespace {

// The Codex config key, the entry in the tool-server file and the allowed tool names must all
// carry this same name, or the permissions would not match the server.
constexpr std::string_view kServerName = "zuvoforge";
constexpr std::string_view kFilePrefix = "zuvoforge-browser-";
constexpr auto kStaleAfter = std::chrono::hours(48);
// Claude Code may run these without asking the user; a tool left out stays under its usual
// permission rules.
constexpr std::string_view kAllowedTools[] = {"browser_snapshot", "browser_wait", "browser_screenshot",
                                              "browser_console"};

std::string endpoint_url(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/mcp"; }

std::vector<std::string> codex_args(std::uint16_t port, bool chat) {
  const std::string prefix = "--config=mcp_servers." + std::string(kServerName) + ".";
  std::vector<std::string> args = {prefix + "url=" + endpoint_url(port),
                                   prefix + "bearer_token_env_var=" + std::string(kBrowserTokenVariable)};
  if (chat) args.push_back(prefix + "default_tools_approval_mode=approve");
  return args;
}

// An unset list means the flag check has not run, and the flags then count as present.
bool lacks_needed_flag(const std::optional<std::vector<std::string>>& missing) {
  if (!missing) return false;
  return std::ranges::any_of(*missing, [](const std::string& flag) {
    return flag == "--mcp-config" || flag == "--allowedTools";
  });
}

// None when the file cannot be opened, which equals no text, so the caller goes on to write it.
std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

Status write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(io_error_at_errno(errno, path));
  // An older file may have been made with wider permissions.
  if (::fchmod(fd.get(), 0600) != 0) return fail(io_error_at_errno(errno, path));
  // write may take only part of the bytes, so the loop drops what was taken and goes on; an
  // interrupted call is repeated.
  while (!bytes.empty()) {
    auto wrote = ::write(fd.get(), bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(io_error_at_errno(errno, path));
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

}  // namespace

bool agent_browser_control_enabled(db::Database& database) {
  auto locked = database.lock();
  auto settings = settings_read_scope(*locked, "user");
  if (!settings) return true;
  auto found = settings->find("browser.agentControl");
  return found == settings->end() || !(found->is_boolean() && !found->get<bool>());
}

std::string agent_browser_mcp_file_name(std::uint16_t port) {
  return std::string(kFilePrefix) + std::to_string(port) + ".json";
}

Result<std::filesystem::path> agent_browser_mcp_entry(const std::filesystem::path& folder, std::uint16_t port) {
  auto path = folder / agent_browser_mcp_file_name(port);
  nlohmann::json document = {
      {"mcpServers",
       {{kServerName,
         {{"headers", {{"Authorization", "Bearer ${" + std::string(kBrowserTokenVariable) + "}"}}},
          {"type", "http"},
          {"url", endpoint_url(port)}}}}}};
  // nlohmann::json keeps its keys sorted, so one port gives the same bytes each time and the
  // comparison below can skip the write.
  auto text = document.dump(2);
  if (file_bytes(path) == text) return path;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(io_error_at(ec, folder));
  if (auto written = write_private_file(path, text); !written) return fail(written.error());
  return path;
}

// The second argument is one comma-separated list that begins
// "--allowedTools=mcp__zuvoforge__browser_snapshot,mcp__zuvoforge__browser_wait".
std::vector<std::string> agent_browser_allowed_tools(const std::filesystem::path& path) {
  std::string allowed = "--allowedTools=";
  for (std::size_t i = 0; i < std::size(kAllowedTools); ++i) {
    if (i > 0) allowed += ",";
    allowed += "mcp__" + std::string(kServerName) + "__" + std::string(kAllowedTools[i]);
  }
  return {"--mcp-config=" + path.string(), std::move(allowed)};
}

std::optional<AgentBrowserLaunch> agent_browser_mcp_config(const AgentBrowserRegistrar& registrar,
                                                           const AgentBrowserLaunchRequest& request) {
  if (!registrar.control) return std::nullopt;
  auto port = registrar.control->port.get();
  // Until the port is set there is no address to hand out.
  if (!port) return std::nullopt;
  // Without a database the setting is not consulted and counts as on.
  if (registrar.db && !agent_browser_control_enabled(*registrar.db)) return std::nullopt;
  std::vector<std::string> args;
  if (request.engine == "codex") {
    args = codex_args(*port, request.chat);
  } else if (request.engine == "claude") {
    if (lacks_needed_flag(request.missing_flags)) return std::nullopt;
    auto path = agent_browser_mcp_entry(registrar.data_dir / "mcp", *port);
    if (!path) return std::nullopt;
    args = agent_browser_allowed_tools(*path);
  } else {
    return std::nullopt;
  }
  std::string token;
  try {
    token = platform::random_uuid_hex();
  } catch (const std::runtime_error&) {
    return std::nullopt;  // no secret to be had: the launch goes on without the tools
  }
  // Pane and session are still empty here; the session is bound once the program has started. The
  // registration gets a copy of the token because the return below moves the original away.
  registrar.control->add_registration({token, request.name, std::string(request.engine), std::nullopt, std::nullopt, false});
  return AgentBrowserLaunch{std::move(args), std::move(token)};
}

void agent_browser_remove_stale_files(const std::filesystem::path& folder, std::uint16_t own_port) {
  const auto own = agent_browser_mcp_file_name(own_port);
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    if (ec) return;
    auto name = entries->path().filename().string();
    if (!name.starts_with(kFilePrefix) || !name.ends_with(".json") || name == own) continue;
    std::error_code time_error;
    auto modified = entries->last_write_time(time_error);
    // A file dated in the future is kept, as is one exactly 48 hours old or one whose time cannot
    // be read.
    if (time_error || modified > now || now - modified <= kStaleAfter) continue;
    // A failed removal is ignored and the loop goes on to the next file.
    std::error_code ignored;
    std::filesystem::remove(entries->path(), ignored);
  }
}

std::pair<std::string, std::optional<std::string>> agent_browser_env(const std::optional<AgentBrowserLaunch>& launch) {
  if (!launch) return {std::string(kBrowserTokenVariable), std::nullopt};
  return {std::string(kBrowserTokenVariable), launch->token};
}

}  // namespace zuvo::browser_tools
