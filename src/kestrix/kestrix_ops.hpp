// Starting and cancelling KESTRIX runs, the turn watch the delivery thread runs on every tick, and
// the round that runs one verification and applies its outcome.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composer/panes.hpp"
#include "db/sqlite.hpp"
#include "kestrix/kestrix_run.hpp"
#include "terminals/registry.hpp"

namespace zuvo::kestrix {

inline constexpr std::int64_t kTurnUserQuietMs = 2000;
inline constexpr std::int64_t kTurnAgentQuietMs = 3000;
inline constexpr std::int64_t kReplyGapMs = 400;
inline constexpr std::int64_t kTurnFallbackMs = 10000;

// What the runs reach; the round threads keep the shared parts alive.
struct KestrixContext {
  std::shared_ptr<KestrixRuns> runs;
  db::SharedDatabase db;
  std::shared_ptr<terminals::TerminalRegistry> terminals;
  std::function<std::int64_t()> now = [] { return now_ms(); };
  // Runs a round; by default on a new detached thread.
  std::function<void(std::function<void()>)> start_round;
};

struct StartRequest {
  std::string target;
  std::string text;
  KestrixConfig config;
  std::optional<std::vector<std::filesystem::path>> workspace_roots;
};

// The run and the title of its terminal, for the audit row the caller writes.
struct Started {
  KestrixRun run;
  std::string title;
};

Result<Started> kestrix_start(KestrixContext& ctx, composer::ComposerPanes& panes, const StartRequest& request);
Status kestrix_cancel(KestrixContext& ctx, const std::string& target);

// One walk over the runs; the targets whose run changed.
std::vector<std::string> kestrix_pass(KestrixContext& ctx);

// Runs one verification for the pane and applies its outcome to the run.
void kestrix_verify_round(KestrixContext ctx, std::string target, KestrixConfig config, std::filesystem::path folder);

}  // namespace zuvo::kestrix
