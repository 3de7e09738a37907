// The language servers running in this program, by session number, and what is done to them:
// starting one with its writer, output and error threads, sending, stopping.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/command_error.hpp"
#include "lsp/catalogue.hpp"
#include "lsp/session.hpp"
#include "runtime/channel.hpp"

namespace zuvo::lsp {

// How long a server whose output ended, or whose output could not be read, may go on running
// before it is killed.
inline constexpr auto kEndGrace = std::chrono::seconds(5);

// The lock is held for one insert, lookup, copy or removal, never across a wait for a process.
class LspRegistry {
 public:
  void insert(std::shared_ptr<LspSession> session);
  std::shared_ptr<LspSession> find(std::uint32_t number) const;
  // Only the session's output thread removes it, once the server's output has ended.
  std::shared_ptr<LspSession> remove(std::uint32_t number);
  std::vector<std::shared_ptr<LspSession>> all() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<LspSession>> sessions_;
};

// Starts `server` in `root` and relays its events to `channel` as {event: "message", data},
// {event: "log", data} and, last of the output thread's, {event: "exit", code}. Numbers come from
// `last_id` (the first is 1). NotFound "<name> is not installed (<hint>)" without a program;
// Internal "could not start <name>: <error>" when it cannot be started.
Result<std::uint32_t> lsp_spawn(const std::shared_ptr<LspRegistry>& registry, std::atomic<std::uint32_t>& last_id,
                                const LspServer& server, const std::filesystem::path& root, Channel channel);

// InvalidInput for a message over 32 MiB, NotFound "language server session <n>", or the
// session's refusal.
Status lsp_send(LspRegistry& registry, std::uint32_t number, std::string_view message);
// Ends the session's process tree; nothing for an unknown number. Its "exit" event follows.
void lsp_stop(LspRegistry& registry, std::uint32_t number);
// Ends every running session; each one leaves the registry when its output has ended.
void lsp_stop_all(LspRegistry& registry);

}  // namespace zuvo::lsp
