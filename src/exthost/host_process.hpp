// The one extension host of this program: a Node.js process running the host script, connected
// back over loopback with a per-start token. Starting always stops the running host first; each
// host that completes its handshake gets the next generation, and messages name the generation
// they are meant for.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "exthost/events.hpp"
#include "exthost/webview_pages.hpp"
#include "lsp/session.hpp"
#include "platform/owned_child.hpp"
#include "runtime/channel.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::exthost {

inline constexpr auto kConnectLimit = std::chrono::seconds(20);
inline constexpr auto kAcceptPoll = std::chrono::milliseconds(15);
inline constexpr auto kStopGrace = std::chrono::seconds(3);
inline constexpr auto kExitGrace = std::chrono::seconds(2);
inline constexpr auto kStopPoll = std::chrono::milliseconds(25);
inline constexpr std::size_t kMaxHostMessage = 64u * 1024 * 1024;
inline constexpr std::uint64_t kMaxHostBacklog = 128ull * 1024 * 1024;

// One started host, shared by the state's slot and the host's connection thread, which reaps it.
class ExtHostProcess {
 public:
  ExtHostProcess(std::uint32_t generation, std::shared_ptr<platform::OwnedChild> child)
      : generation_(generation), child_(std::move(child)) {}
  // Releasing the record closes the host's input, as a stop does.
  ~ExtHostProcess() { close_input(); }
  ExtHostProcess(const ExtHostProcess&) = delete;
  ExtHostProcess& operator=(const ExtHostProcess&) = delete;

  std::uint32_t generation() const { return generation_; }
  const std::shared_ptr<platform::OwnedChild>& child() const { return child_; }
  // The frames for the writer thread and the count of their unwritten bytes.
  const std::shared_ptr<lsp::SessionInput>& input() const { return input_; }
  // The writer stops, drops what is queued and shuts the connection down.
  void close_input();

 private:
  const std::uint32_t generation_;
  std::shared_ptr<platform::OwnedChild> child_;
  std::shared_ptr<lsp::SessionInput> input_ = std::make_shared<lsp::SessionInput>();
};

// The extension host's slice of AppState, made once.
struct ExtHostState {
  std::mutex host_lock;  // held only to look at, take or put the slot
  std::shared_ptr<ExtHostProcess> host;
  std::atomic<std::uint32_t> generation{0};
  // How long a start waits for the host's connection; tests shorten it.
  std::chrono::milliseconds connect_limit = kConnectLimit;
  // Web-view pages do not depend on the host: they outlive its stops and restarts.
  WebviewPages pages;
};

struct ExtHostStarted {
  std::uint32_t generation = 0;
  std::int64_t pid = 0;
  std::string node;
  std::string node_version;
  std::string script;
};

// {generation, pid, node, nodeVersion, script}.
void to_json(nlohmann::ordered_json& out, const ExtHostStarted& started);

struct HostLaunch {
  std::filesystem::path node;
  std::filesystem::path script;
  std::filesystem::path cwd;
};

// Stops the running host, then starts `launch` and waits up to the state's connect limit (20 s)
// for its connection. NotFound for a missing script or a Node.js that does not run; Io for the
// listener or a thread; Internal for a process that cannot start, ends at start or does not
// connect in time (with what it wrote on standard error appended). Its threads relay into `emitter`.
Result<ExtHostStarted> exthost_spawn(ExtHostState& state, const HostLaunch& launch,
                                     std::shared_ptr<ExtHostEmitter> emitter);

// Takes the host out of its slot, closes its connection, gives it `grace` to end, then kills its
// process tree. Nothing when no host runs.
void exthost_shutdown(ExtHostState& state, std::chrono::milliseconds grace);

// Queues `messages` in order for the host of `generation`. InvalidInput when any is over 64 MiB
// (nothing queued); NotFound when that host is not the current one; Conflict when 128 MiB would
// wait or the host no longer reads (the messages before stay queued).
Status exthost_send(ExtHostState& state, std::uint32_t generation, const std::vector<std::string>& messages);

struct ExtHostStartContext {
  ExtHostState& state;
  db::Database& database;
  const workspace::WorkspaceState& workspace;
  const std::filesystem::path& data_dir;
};

// exthost_start's body: the script, the working folder (the first root, else the data folder),
// the data folder's "exthost", Node.js (NotFound with its problem), then the events thread and
// the spawn. Audited as "exthost.start".
Result<ExtHostStarted> exthost_start(const ExtHostStartContext& context, std::optional<std::string_view> node_path,
                                     Channel channel);

}  // namespace zuvo::exthost
