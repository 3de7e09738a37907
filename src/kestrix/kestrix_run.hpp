// A KESTRIX run: the procedure prompt queued for a pane's agent, a verification command run when
// the agent's turn is over, and correction rounds on failure. Runs live in memory only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "verifier/verification.hpp"
#include "platform/proc.hpp"

namespace zuvo::kestrix {

enum class Focus { General, Security, Performance };
enum class Phase { Working, Verifying, Passed, Failed, Cancelled };

struct KestrixConfig {
  std::string command;  // as given; trimmed where it is shown or run
  std::uint32_t max_rounds = 0;
  std::uint64_t timeout_secs = 600;
  Focus focus = Focus::General;
};

struct KestrixRun {
  std::string target;
  std::uint32_t session_id = 0;
  KestrixConfig config;
  std::string task;
  Phase phase = Phase::Working;
  std::uint32_t round = 0;
  std::uint64_t started_ms = 0;
  std::optional<std::uint64_t> ended_ms;
  std::vector<verifier::Verification> verifications;
  std::optional<std::int64_t> awaiting;
  std::optional<std::string> note;
};

struct KestrixEntry {
  KestrixRun run;
  std::filesystem::path folder;
  std::optional<platform::ProcessRecord> verification;  // while one runs
  // Changed by a verification round, on its own thread: the next pass tells the page.
  bool unannounced = false;
};

// The run table: one entry per pane, behind one lock taken before the database lock.
struct KestrixRuns {
  std::mutex mutex;
  std::map<std::string, KestrixEntry> entries;
};

std::string_view focus_name(Focus focus);
std::optional<Focus> focus_from_name(std::string_view name);
std::string_view phase_name(Phase phase);
bool phase_active(Phase phase);

nlohmann::ordered_json to_json(const KestrixConfig& config);
nlohmann::ordered_json to_json(const KestrixRun& run);

std::optional<KestrixRun> kestrix_run_of(KestrixRuns& runs, const std::string& target);

// The command one line of 1 to 500 characters, at most 5 rounds, a time-out of 10 s to 1 h.
Status validate_verify_config(std::string_view command, std::uint64_t max_rounds, std::uint64_t timeout_secs);

std::string procedure_prompt(const KestrixConfig& config, std::string_view task);
// The correction for a failed verification, round already raised.
std::string correction_text(const KestrixConfig& config, std::uint32_t round, const verifier::Verification& outcome);
// Output as a message may carry it: escape sequences and control characters other than tab and
// line feed removed.
std::string printable_output(std::string_view text);

}  // namespace zuvo::kestrix
