// The delivery pass: for each bound pane, type the head of its queue into the agent when the
// agent is at its prompt and quiet, or note why not (the pane's hold text). The clock and the
// typing step are handed in, so the timing rules are tested to the millisecond.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composer/panes.hpp"
#include "terminals/agent_paste.hpp"
#include "terminals/terminal_info.hpp"

namespace zuvo::composer {

inline constexpr std::chrono::milliseconds kTick{300};
inline constexpr std::int64_t kUserQuietMs = 2000;
inline constexpr std::int64_t kAgentQuietMs = 1500;
inline constexpr std::int64_t kRetryWaitMs = 3000;
inline constexpr std::uint32_t kMaxAttempts = 3;

using Typist = std::function<terminals::PasteOutcome(terminals::TerminalRegistry&, std::uint32_t session,
                                                     const std::optional<std::string>& engine, std::string_view text)>;

struct DeliveryContext {
  ComposerPanes& panes;
  db::Database& db;
  terminals::TerminalRegistry& registry;
  std::function<std::int64_t()> now = [] { return now_ms(); };
  Typist type = terminals::agent_paste_submit;
};

// What decides whether a message may be typed now.
struct Readiness {
  terminals::ScreenState screen;
  std::optional<terminals::AgentHookState> hook;
  std::optional<std::uint64_t> last_input_ms;
  std::optional<std::uint64_t> last_own_output_ms;
  std::int64_t now = 0;
};

// The hold text that keeps the head message waiting, or none when it may be typed.
std::optional<std::string> readiness_hold(const Readiness& facts);
// The wait after an attempt that typed nothing, or none when it is over.
std::optional<std::string> retry_hold(const ComposerMessage& head, std::int64_t now);
// Working by its hook, or busy by its screen.
bool agent_busy(const terminals::ScreenState& screen, const std::optional<terminals::AgentHookState>& hook);

// One pass over the bound panes; the targets whose queue had a delivery attempt recorded.
std::vector<std::string> composer_pass(DeliveryContext& ctx);

}  // namespace zuvo::composer
